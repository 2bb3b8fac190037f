#pragma once
// The hyperlink object an HLINK record holds ([MS-XLS] 2.4.140, the hyperlink
// object of [MS-OSHARED] 2.3.7.1): the class ids of the object and of its
// monikers, and its flags, as the reader tests them and the writer sets them.

#include <array>
#include <cstdint>

namespace tallyra {

// [MS-OSHARED] 2.3.7.1 hyperlink object and its monikers.
constexpr std::array<uint8_t, 16> KStdLink = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                              0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr std::array<uint8_t, 16> KURLMoniker = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr std::array<uint8_t, 16> KFileMoniker = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Its flags. The writer never sets hlstmfHasGUID, hlstmfHasCreationTime and
// hlstmfAbsFromGetdataRel: the model holds no GUID and no creation time.
constexpr uint32_t hlstmfHasMoniker = 0x0001;
constexpr uint32_t hlstmfIsAbsolute = 0x0002;
constexpr uint32_t hlstmfSiteGaveDisplayName = 0x0004;
constexpr uint32_t hlstmfHasLocationStr = 0x0008;
constexpr uint32_t hlstmfHasDisplayName = 0x0010;
constexpr uint32_t hlstmfHasGUID = 0x0020;
constexpr uint32_t hlstmfHasCreationTime = 0x0040;
constexpr uint32_t hlstmfHasFrameName = 0x0080;
constexpr uint32_t hlstmfMonikerSavedAsStr = 0x0100;
constexpr uint32_t hlstmfAbsFromGetdataRel = 0x0200;

} // namespace tallyra
