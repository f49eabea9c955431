// The table of service answers: one column per field in the caller's
// order, widths in terminal columns, a bold header line.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "terminal/ui.h"

namespace clitable {

class Table {
 public:
  explicit Table(std::vector<std::string> fields);

  bool HideHead = false;
  bool Markdown = false;  // accepted for callers; the output is the same

  // Converts the record (a JSON object) into cell texts and widens columns.
  void AddRow(const nlohmann::json& row);
  // Writes through `ui`; "No resource were found." without rows.
  void Print(terminal::UI& ui) const;

  std::string getHead() const;
  std::string rowString(const std::map<std::string, std::string>& row) const;
  std::string fieldString(const std::string& name, const std::string& value) const;

 private:
  std::vector<std::string> Fields;
  std::vector<std::map<std::string, std::string>> Rows;
  std::map<std::string, int> fieldSizes;
};

// The cell text of one value of a record.
std::string CellText(const nlohmann::json& value);

}  // namespace clitable
