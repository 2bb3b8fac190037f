#pragma once
// The built-in empty Excel 97 workbook every Excel 97 workbook the component
// makes starts from: a zip archive whose first entry is an .xls file with one
// empty worksheet "Sheet1". Its bytes are made by tools/make_empty_workbook97
// (EmptyWorkbook97Data.cpp); they live as long as the program.

#include <cstdint>
#include <span>

namespace tallyra {

std::span<const uint8_t> EmptyWorkbook97Zip();

} // namespace tallyra
