#pragma once
// The built-in empty Excel 97 workbook every Excel 97 workbook the component
// makes starts from: a zip archive whose first entry is an .xls file. Empty
// while the program carries no such workbook; switching a workbook to the
// Excel 97 format then fails with a clear message.

#include <cstdint>
#include <span>

namespace tallyra {

std::span<const uint8_t> EmptyWorkbook97Zip();

} // namespace tallyra
