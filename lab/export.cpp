#include "lab/export.h"

#include <cstdint>
#include <cstring>

#include "console/cp437.h"
#include "lab/data_file_reader.h"
#include "quest/order/data_file_layout.h"

namespace holventa {
namespace {

// The store's own columns, before the fields.
struct StoreColumn {
  std::string_view name, type, question;
};
constexpr StoreColumn kStoreColumns[] = {
    {"id", "integer", "The data file's number in the laboratory's store"},
    {"received", "text", "When the store received the data file (UTC, ISO 8601)"},
    {"origin", "text", "How it came: disk (by mail, hollab import) or web (an order from holweb)"},
    {"source", "text", "The file's name as received, or the holweb instance that delivered it"},
};
constexpr MenuCode kOrigins[] = {{"disk", "a disk by mail"}, {"web", "an order from holweb"}};

void Csv(std::string& out, std::string_view utf8) {
  out += '"';
  for (size_t at = 0; at < utf8.size();) {
    const size_t quote = utf8.find('"', at);
    const size_t end = quote == std::string_view::npos ? utf8.size() : quote + 1;
    out.append(utf8.substr(at, end - at));
    if (quote != std::string_view::npos) out += '"';
    at = end;
  }
  out += '"';
}

void Json(std::string& out, std::string_view utf8) {
  out += '"';
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Each code page 437 byte as the export writes it, made once: as UTF-8 (one to three bytes), and
// as it stands within a quoted CSV text (a quote doubled) and a JSON text (a quote, a backslash
// and a control byte escaped). Each entry is eight bytes, stored whole and followed by its
// length, so that a text is written a byte at a time without a branch on what the byte is.
struct TextTable {
  std::uint64_t bytes[256]{};
  unsigned char length[256]{};
  void set(int b, std::string_view as) {
    std::memcpy(&bytes[b], as.data(), as.size());
    length[b] = static_cast<unsigned char>(as.size());
  }
};
struct TextTables {
  TextTables() {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      std::string u;
      if (b < 0x80) {
        u = static_cast<char>(b);
      } else {
        AppendUtf8(u, Cp437ToUnicode(static_cast<std::uint8_t>(b)));
      }
      utf8.set(b, u);
      csv.set(b, b == '"' ? "\"\"" : u);
      if (b == '"' || b == '\\') {
        json.set(b, std::string{'\\', static_cast<char>(b)});
      } else if (b < 0x20) {
        json.set(b, std::string("\\u00") + kHex[b >> 4] + kHex[b & 15]);
      } else {
        json.set(b, u);
      }
    }
  }
  TextTable utf8, csv, json;
};
const TextTables& Tables() {
  static const TextTables tables;
  return tables;
}

// `cp437` by `table`, appended to `out`: the length is counted first, so that the string grows
// once to it (and the eight bytes of the last entry), never to a bound it then gives back.
void AppendBy(std::string& out, std::string_view cp437, const TextTable& table) {
  const auto* in = reinterpret_cast<const unsigned char*>(cp437.data());
  const size_t n = cp437.size();
  size_t length = 0;
  for (size_t i = 0; i < n; ++i) length += table.length[in[i]];
  const size_t at = out.size();
  out.resize(at + length + sizeof(std::uint64_t));
  char* p = out.data() + at;
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(p, &table.bytes[in[i]], sizeof(std::uint64_t));
    p += table.length[in[i]];
  }
  out.resize(at + length);
}

// A text line of the file as a quoted CSV or JSON text in UTF-8: code page 437 turned to UTF-8
// and the format's escapes made by the format's table.
void AppendText(std::string& out, std::string_view cp437, bool csv) {
  out += '"';
  AppendBy(out, cp437, csv ? Tables().csv : Tables().json);
  out += '"';
}

// Splits a stored data file into its 202 lines; false when it is not 202 lines of CR LF (the
// store takes only checked files, so this is the cheap check of a row's shape, not the reader's).
bool SplitLines(std::string_view data, std::string_view (&lines)[kDataFileLines]) {
  int n = 0;
  size_t at = 0;
  while (at < data.size()) {
    const size_t lf = data.find('\n', at);
    if (n == kDataFileLines || lf == std::string_view::npos || lf == at || data[lf - 1] != '\r') {
      return false;
    }
    lines[n++] = data.substr(at, lf - 1 - at);
    at = lf + 1;
  }
  return n == kDataFileLines;
}

bool IsNumberText(std::string_view t) {
  bool digit = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != ' ' && c != '-' && c != '+' && c != '.' && c != 'E') {
      return false;
    }
  }
  return digit;
}

}  // namespace

void AppendJson(std::string& out, std::string_view utf8) {
  Json(out, utf8);
}

std::string TextAsUtf8(std::string_view cp437) {
  std::string out;
  AppendBy(out, cp437, Tables().utf8);
  return out;
}

std::string ExportHeader(ExportFormat f) {
  if (f == ExportFormat::kJsonLines) return {};
  std::string out;
  for (const StoreColumn& c : kStoreColumns) {
    out += c.name;
    out += ',';
  }
  for (const LayoutLine* row : DataFileFields()) {
    out += row->name;
    out += ',';
  }
  out.back() = '\r';
  return out + "\n";
}

bool ExportRow(ExportFormat f, const StoredFile& file, std::string& row) {
  std::string_view lines[kDataFileLines];
  if (!SplitLines(file.data, lines)) return false;
  for (const LayoutLine* field : DataFileFields()) {
    if (field->kind == LineKind::kNumber && !IsNumberText(lines[field->line - 1])) return false;
  }
  const bool csv = f == ExportFormat::kCsv;
  const std::string_view sep = csv ? "," : ",\"";
  const std::string_view colon = csv ? "" : "\":";
  auto text = csv ? Csv : Json;
  row += csv ? "" : "{\"id\":";
  row += std::to_string(file.id);
  const std::string_view store[] = {file.received, OriginName(file.origin), file.source};
  for (size_t i = 0; i < 3; ++i) {
    row += sep;
    if (!csv) row.append(kStoreColumns[i + 1].name).append(colon);
    text(row, store[i]);
  }
  for (const LayoutLine* field : DataFileFields()) {
    row += sep;
    if (!csv) row.append(field->name).append(colon);
    const std::string_view line = lines[field->line - 1];
    if (field->kind == LineKind::kNumber) {
      row += PlainDecimal(line);
    } else {
      AppendText(row, line, csv);
    }
  }
  row += csv ? "\r\n" : "}\n";
  return true;
}

std::string Codebook(ExportFormat f) {
  const bool csv = f == ExportFormat::kCsv;
  std::string out = csv ? "name,type,line,field,question,codes\r\n" : "";
  auto entry = [&](std::string_view name, std::string_view type, int line, std::string_view field,
                   std::string_view question, std::span<const MenuCode> codes) {
    if (csv) {
      out.append(name).append(",").append(type).append(",");
      if (line > 0) out += std::to_string(line);
      out += ",";
      Csv(out, field);
      out += ",";
      Csv(out, question);
      out += ",";
      std::string list;
      for (const MenuCode& c : codes) {
        if (!list.empty()) list += " | ";
        list.append(c.code).append(" = ").append(c.meaning);
      }
      Csv(out, list);
      out += "\r\n";
      return;
    }
    out += "{\"name\":";
    Json(out, name);
    out += ",\"type\":";
    Json(out, type);
    out += ",\"line\":";
    out += line > 0 ? std::to_string(line) : "null";
    out += ",\"field\":";
    Json(out, field);
    out += ",\"question\":";
    Json(out, question);
    out += ",\"codes\":[";
    for (size_t i = 0; i < codes.size(); ++i) {
      out += i > 0 ? ",{\"code\":" : "{\"code\":";
      Json(out, codes[i].code);
      out += ",\"meaning\":";
      Json(out, codes[i].meaning);
      out += "}";
    }
    out += "]}\n";
  };
  for (const StoreColumn& c : kStoreColumns) {
    entry(c.name, c.type, 0, "", c.question,
          c.name == "origin" ? std::span<const MenuCode>(kOrigins) : std::span<const MenuCode>());
  }
  for (const LayoutLine* row : DataFileFields()) {
    entry(row->name, row->kind == LineKind::kNumber ? "number" : "text", row->line, row->field,
          row->question, row->codes);
  }
  return out;
}

}  // namespace holventa
