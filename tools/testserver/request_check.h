#pragma once
// Requests as the test server sees them: a client message decoded through the
// message tables into named fields, and comparisons field by field (against
// another record's fields or a list of "field=value" expectations).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// (dotted path, value) in record order: integers in decimal, texts as they
// are, byte arrays in hex; union members by the member the selector picks.
using RequestFieldList = std::vector<std::pair<std::string, std::string>>;

// The fields of an in-memory record of client message id (empty when the id
// has no description or the record does not walk).
RequestFieldList RequestRecordFields(int id, const uint8_t* record, int size);
// The fields of a wire body of client message id, decoded first.
RequestFieldList RequestBodyFields(int id, const uint8_t* body, int length);
// Empty when equal, else the first difference ("path: want X, got Y").
std::string CompareRequestFields(const RequestFieldList& want, const RequestFieldList& got);
// Empty when every "path=value" of expected holds in got.
std::string CheckRequestFields(const RequestFieldList& got, const std::vector<std::string>& expected);
// The fields of a cs.log line "[CltName]: name=value ..." (as the server echoes
// what it decoded), in line order; the name in brackets comes first as "meta".
RequestFieldList ParseRequestLine(const std::string& line);
// The same line for an in-memory record (the form the server echoes).
std::string RequestLine(int id, const uint8_t* record, int size);
