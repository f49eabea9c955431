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
std::vector<std::string> columnsFor(std::string_view objType);
// The hide list of the kind; empty for a word outside the four.
std::span<const std::string_view> hiddenFor(std::string_view objType);

// Removes and rewrites keys in place. A list answer holds lists of objects;
// an entry that is no list ends the command through ui.Failed.
nlohmann::json& hide_fields(terminal::UI& ui, nlohmann::json& mapVal, AnswerShape shape,
                            const std::string& objType);

// One object as a one-row table; nothing when it has fewer than two entries.
void printTable(terminal::UI& ui, const nlohmann::json& mapVal, const std::string& objType);

// Every list held by the answer as one table with a row per object.
void printTable_list(terminal::UI& ui, const nlohmann::json& nestedMaps, const std::string& objType);

// The answer's body shown as the request engine shows it: decoded (a
// body that is no JSON object ends the command with the decoder's
// message), trimmed as hide_fields trims it, printed as printTable or
// printTable_list print it. The values are read in place and rows are made
// again for printing instead of kept, so memory stays near the body's size.
void showAnswer(terminal::UI& ui, std::string_view body, AnswerShape shape, const std::string& objType,
                const base::Secrets& secrets = {});

// The failure text of a body the in-place reader refuses: the decoder's
// message, or the depth limit; "" when the decoder reads it after all.
std::string unreadableAnswerText(std::string_view body, bool tooDeep);

// Whether the object at `pos` shows as a table: two entries or more left
// once the kind's hidden keys are gone.
bool objectShown(const base::JsonText& doc, size_t pos, const std::string& objType);

// Ends the command: a member of a list answer that holds no list.
[[noreturn]] void failUnknownType(terminal::UI& ui, const std::string& key,
                                  const base::Secrets& secrets = {});

// A gateway's subnets: in a list the cell shows the entry for the gateway's
// type itself; alone the object keeps only that entry.
void reshapeGatewaySubnets(nlohmann::json& gateway, bool inList);

}  // namespace vpn
