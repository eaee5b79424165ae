#pragma once
// Reads CSV records (RFC 4180: fields in double quotes may hold commas, quotes doubled and line
// breaks) keeping each field's text as it was written, so that a record is written back byte for
// byte.
#include <istream>
#include <string>
#include <vector>

namespace runner {

class CsvRecords {
 public:
  explicit CsvRecords(std::istream& in) : in_(in) {}
  // The next record's fields, as written (quotes and all), into `fields`; false at the end of
  // the text, or with `error` set where a quoted field is not closed.
  bool Next(std::vector<std::string>& fields, std::string& error);
  // The line the last record began on, counted from 1.
  std::size_t Line() const { return line_; }

 private:
  std::istream& in_;
  std::size_t line_ = 0;
  std::size_t nextLine_ = 1;
};

// A field's text as it reads: without its quotes, quotes undoubled.
std::string CsvFieldText(const std::string& written);

}  // namespace runner
