#pragma once
// The schema of one record table: record size, order, and the fields with
// their offsets, types and widths.
//
//   record_size 68
//   order sorted            (or: file)
//   field id    int32  0
//   field text  str    8 60 (text fields give their width in bytes)
//   field mat   uint16 30 repeat 5 4   (columns mat.1 .. mat.5, 4 bytes apart)
//
// Types: int8 uint8 int16 uint16 int32 uint32 float str. The key is the
// int32 at offset 0 of every record.
//
//   page 4 156 500   (page mode: the table is one record of record_size
//                     bytes, a 4-byte header, then every TSV row as an
//                     entry of 156 bytes, 500 at most; field offsets are
//                     inside an entry)
#include <string>
#include <vector>

struct TableField {
    std::string name;
    std::string type;
    int offset = 0;
    int width = 0;
};

struct TableSchema {
    int recordSize = 0;
    bool sorted = true;
    std::vector<TableField> fields;
    int pageHeader = 0, pageEntry = 0, pageEntries = 0;  // page mode when pageEntry > 0
};

bool ParseSchema(const std::string& text, TableSchema* schema, std::string* error);
// Rows of a TSV text (first row: field names) into record bytes. Text cells
// are UTF-8 and stored as GBK; a text longer than its field is an error.
bool BuildRecords(const TableSchema& schema, const std::string& tsv, std::vector<std::string>* records,
                  std::string* error);
// Page mode: the rows' entries laid one after another into the one page record.
bool BuildPage(const TableSchema& schema, const std::vector<std::string>& rows, std::string* page, std::string* error);
// One record back to a TSV row (text cells as UTF-8).
std::string RecordToTsv(const TableSchema& schema, const unsigned char* record);
std::string SchemaHeaderRow(const TableSchema& schema);
