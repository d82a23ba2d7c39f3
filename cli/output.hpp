#pragma once
// What a command prints: one form of rows and columns, written for people (an aligned table), for
// spreadsheets (CSV) or for programs (JSON, numbers as numbers). Nothing else goes to standard
// output.

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qivra::cli {

enum class Format { Table, Csv, Json };

struct Form {
    std::vector<std::string> columns;  // JSON keys and table/CSV headers
    std::vector<std::vector<nlohmann::ordered_json>>
        rows;  // one value per column: string, integer, real or null
};

// The text of a value as a table or CSV cell: strings as they are, numbers as JSON writes them,
// null as "".
std::string CellText(const nlohmann::ordered_json& value);

void Write(const Form& form, Format format, std::ostream& out);

}  // namespace qivra::cli
