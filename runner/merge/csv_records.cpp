#include "runner/merge/csv_records.h"

namespace runner {

bool CsvRecords::Next(std::vector<std::string>& fields, std::string& error) {
  fields.clear();
  line_ = nextLine_;
  std::string field;
  bool quoted = false;
  bool any = false;
  for (int c = in_.get(); c != std::char_traits<char>::eof(); c = in_.get()) {
    any = true;
    if (quoted) {
      if (c == '"' && in_.peek() == '"') {
        field += '"';
        c = in_.get();
      } else if (c == '"') {
        quoted = false;
      }
      if (c == '\n') {
        ++nextLine_;
      }
      field += static_cast<char>(c);
      continue;
    }
    if (c == '"') {
      quoted = true;
      field += '"';
    } else if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      ++nextLine_;
      if (!field.empty() && field.back() == '\r') {
        field.pop_back();
      }
      fields.push_back(std::move(field));
      return true;
    } else {
      field += static_cast<char>(c);
    }
  }
  if (quoted) {
    error = "line " + std::to_string(line_) + " holds a quoted field that is not closed";
    return false;
  }
  if (!any) {
    return false;
  }
  fields.push_back(std::move(field));
  return true;
}

std::string CsvFieldText(const std::string& written) {
  if (written.size() < 2 || written.front() != '"' || written.back() != '"') {
    return written;
  }
  std::string text;
  for (std::size_t i = 1; i + 1 < written.size(); ++i) {
    text += written[i];
    if (written[i] == '"') {
      ++i;  // the second of a doubled quote
    }
  }
  return text;
}

}  // namespace runner
