// The host-style table: left-aligned columns three spaces apart, printed in
// batches of rows under a header written once. HostUI::NewTable hands it to
// plug-ins as the host contract requires; the VPN commands print answers
// with clitable instead.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace hostkit {

class Table {
 public:
  virtual ~Table() = default;
  virtual void Add(std::vector<std::string> row) = 0;
  virtual void Print() = 0;
};

class PrintableTable : public Table {
 public:
  PrintableTable(std::ostream& writer, std::vector<std::string> headers);
  void Add(std::vector<std::string> row) override;
  void Print() override;

 private:
  void CalculateMaxSize(const std::vector<std::string>& row);
  void PrintHeader();
  void PrintRow(const std::vector<std::string>& row);
  std::string CellValue(size_t col, const std::string& value) const;

  std::ostream& writer_;
  std::vector<std::string> headers_;
  bool header_printed_ = false;
  std::vector<size_t> max_sizes_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace hostkit
