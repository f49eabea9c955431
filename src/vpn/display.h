// The answer display: hide_fields trims a service answer, then printTable
// or printTable_list shows it as a result table through the command's UI.
// Kinds are named by their type word; a word outside the four gets the
// "error" column and hides nothing.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/secrets.h"
#include "terminal/ui.h"
#include "vpn/kinds.h"

namespace vpn {

// The column list of the kind; {"error"} for a word outside the four.
std::vector<std::string> ColumnsFor(std::string_view obj_type);
// The hide list of the kind; empty for a word outside the four.
std::span<const std::string_view> HiddenFor(std::string_view obj_type);

// Removes and rewrites keys in place. A list answer holds lists of objects;
// an entry that is no list ends the command through ui.Failed.
nlohmann::json& HideFields(terminal::UI& ui, nlohmann::json& map_val, AnswerShape shape,
                            const std::string& obj_type);

// One object as a one-row table; nothing when it has fewer than two entries.
void PrintTable(terminal::UI& ui, const nlohmann::json& map_val, const std::string& obj_type);

// Every list held by the answer as one table with a row per object.
void PrintTableList(terminal::UI& ui, const nlohmann::json& nested_maps, const std::string& obj_type);

// The answer's body shown as the request engine shows it: decoded (a
// body that is no JSON object ends the command with the decoder's
// message), trimmed as hide_fields trims it, printed as printTable or
// printTable_list print it. The values are read in place and rows are made
// again for printing instead of kept, so memory stays near the body's size.
void ShowAnswer(terminal::UI& ui, std::string_view body, AnswerShape shape, const std::string& obj_type,
                const base::Secrets& secrets = {});

// The failure text of a body the in-place reader refuses: the decoder's
// message, or the depth limit; "" when the decoder reads it after all.
std::string UnreadableAnswerText(std::string_view body, bool too_deep);

// Whether the object at `pos` shows as a table: two entries or more left
// once the kind's hidden keys are gone.
bool ObjectShown(const base::JsonText& doc, size_t pos, const std::string& obj_type);

// Ends the command: a member of a list answer that holds no list.
[[noreturn]] void FailUnknownType(terminal::UI& ui, const std::string& key,
                                  const base::Secrets& secrets = {});

// A gateway's subnets: in a list the cell shows the entry for the gateway's
// type itself; alone the object keeps only that entry.
void ReshapeGatewaySubnets(nlohmann::json& gateway, bool in_list);

}  // namespace vpn
