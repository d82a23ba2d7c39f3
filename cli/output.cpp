/*
 * Renders a Form to a stream as JSON, CSV or an aligned table. JSON becomes an array of objects
 * keyed by column name, so numbers stay numbers. CSV is a header line followed by one line per
 * row, with fields quoted where needed. The table pads each cell to the widest display width in
 * its column. CellText turns values into cell text for CSV and the table, and Width counts
 * terminal columns so that CJK text lines up.
 */
#include "cli/output.hpp"

#include <algorithm>
#include <ostream>

namespace qivra::cli {
namespace {

// Display width: a CJK character takes two columns in a terminal.
size_t Width(const std::string& text) {
    size_t width = 0;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the UTF-8 sequence: one byte below 0x80, two for
        // 110xxxxx, three for 1110xxxx and four for 11110xxx. A stray continuation byte counts as
        // one byte.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // Three- and four-byte characters take two columns and everything else takes one, so "大小"
        // (two three-byte characters) has width 4.
        width += len >= 3 ? 2 : 1;
        i += len;
    }
    return width;
}

std::string CsvField(const std::string& text) {
    // Only a field holding a comma, a quote or a line break is quoted, and each inner quote is
    // doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string CellText(const nlohmann::ordered_json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    // Everything that is neither null nor a string, including booleans, arrays and objects, is
    // written as compact JSON.
    return value.dump();
}

void Write(const Form& form, Format format, std::ostream& out) {
    switch (format) {
        case Format::Json: {
            nlohmann::ordered_json rows = nlohmann::ordered_json::array();
            for (const auto& row : form.rows) {
                nlohmann::ordered_json object = nlohmann::ordered_json::object();
                // A row shorter than the columns leaves its missing keys out, and values beyond
                // the last column are dropped.
                for (size_t c = 0; c < form.columns.size() && c < row.size(); ++c)
                    object[form.columns[c]] = row[c];
                rows.push_back(std::move(object));
            }
            // The replace handler substitutes invalid UTF-8 in strings instead of letting dump
            // throw.
            out << rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
            return;
        }
        case Format::Csv: {
            for (size_t c = 0; c < form.columns.size(); ++c)
                out << (c ? "," : "") << CsvField(form.columns[c]);
            out << "\n";
            for (const auto& row : form.rows) {
                // A CSV row writes all of its values, even when it has more values than there are
                // headers.
                for (size_t c = 0; c < row.size(); ++c) out << (c ? "," : "") << CsvField(CellText(row[c]));
                out << "\n";
            }
            return;
        }
        case Format::Table: {
            std::vector<size_t> widths;
            for (const std::string& c : form.columns) widths.push_back(Width(c));
            for (const auto& row : form.rows)
                for (size_t c = 0; c < row.size() && c < widths.size(); ++c)
                    widths[c] = std::max(widths[c], Width(CellText(row[c])));
            const auto line = [&](const std::vector<std::string>& cells) {
                std::string text;
                for (size_t c = 0; c < cells.size(); ++c) {
                    text += cells[c];
                    // Every cell but the last is padded to its column width plus two spaces; in a
                    // column of width 6, "大小" (width 4) gets 6 − 4 + 2 = 4 spaces.
                    if (c + 1 < cells.size()) text += std::string(widths[c] - Width(cells[c]) + 2, ' ');
                }
                out << text << "\n";
            };
            line(form.columns);
            for (const auto& row : form.rows) {
                std::vector<std::string> cells;
                for (const auto& v : row) cells.push_back(CellText(v));
                line(cells);
            }
            return;
        }
    }
}

}  // namespace qivra::cli
