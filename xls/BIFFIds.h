#pragma once
// Record ids of the BIFF records the library handles by name ([MS-XLS] 2.3),
// and the ids of the marker records that stand in a record storage where the
// writer regenerates a whole block. CONTINUE and MSODRAWINGGROUP are declared
// with the record framing (xls/XLSStream.h).

#include <cstdint>

namespace tallyra {

constexpr uint16_t BIFFID_DIMENSIONS_2 = 0x0000;
constexpr uint16_t BIFFID_INTEGER_2 = 0x0002;
constexpr uint16_t BIFFID_NUMBER_2 = 0x0003;
constexpr uint16_t BIFFID_LABEL_2 = 0x0004;
constexpr uint16_t BIFFID_FORMULA = 0x0006;
constexpr uint16_t BIFFID_EOF = 0x000A;
constexpr uint16_t BIFFID_CALCCOUNT = 0x000C;
constexpr uint16_t BIFFID_CALCMODE = 0x000D;
constexpr uint16_t BIFFID_PRECISION = 0x000E;
constexpr uint16_t BIFFID_REFMODE = 0x000F;
constexpr uint16_t BIFFID_DELTA = 0x0010;
constexpr uint16_t BIFFID_ITERATION = 0x0011;
constexpr uint16_t BIFFID_PROTECT = 0x0012;
constexpr uint16_t BIFFID_PASSWORD = 0x0013;
constexpr uint16_t BIFFID_HEADER = 0x0014;
constexpr uint16_t BIFFID_FOOTER = 0x0015;
constexpr uint16_t BIFFID_EXTERNCOUNT = 0x0016;
constexpr uint16_t BIFFID_EXTERNSHEET = 0x0017;
constexpr uint16_t BIFFID_NAME = 0x0018;
constexpr uint16_t BIFFID_WINDOWPROTECT = 0x0019;
constexpr uint16_t BIFFID_VERTICALPAGEBREAKS = 0x001A;
constexpr uint16_t BIFFID_HORIZONTALPAGEBREAKS = 0x001B;
constexpr uint16_t BIFFID_NOTE = 0x001C;
constexpr uint16_t BIFFID_SELECTION = 0x001D;
constexpr uint16_t BIFFID_DATEMODE = 0x0022;
constexpr uint16_t BIFFID_EXTERNNAME = 0x0023;
constexpr uint16_t BIFFID_LEFTMARGIN = 0x0026;
constexpr uint16_t BIFFID_RIGHTMARGIN = 0x0027;
constexpr uint16_t BIFFID_TOPMARGIN = 0x0028;
constexpr uint16_t BIFFID_BOTTOMMARGIN = 0x0029;
constexpr uint16_t BIFFID_PRINTHEADERS = 0x002A;
constexpr uint16_t BIFFID_PRINTGRIDLINES = 0x002B;
constexpr uint16_t BIFFID_FILEPASS = 0x002F;
constexpr uint16_t BIFFID_FONT = 0x0031;
constexpr uint16_t BIFFID_WINDOW1 = 0x003D;
constexpr uint16_t BIFFID_BACKUP = 0x0040;
constexpr uint16_t BIFFID_PANE = 0x0041;
constexpr uint16_t BIFFID_CODEPAGE = 0x0042;
constexpr uint16_t BIFFID_DEFCOLWIDTH = 0x0055;
constexpr uint16_t BIFFID_XCT = 0x0059;
constexpr uint16_t BIFFID_CRN = 0x005A;
constexpr uint16_t BIFFID_FILESHARING = 0x005B;
constexpr uint16_t BIFFID_WRITEACCESS = 0x005C;
constexpr uint16_t BIFFID_OBJ = 0x005D;
constexpr uint16_t BIFFID_UNCALCED = 0x005E;
constexpr uint16_t BIFFID_SAVERECALC = 0x005F;
constexpr uint16_t BIFFID_OBJPROTECT = 0x0063;
constexpr uint16_t BIFFID_COLINFO = 0x007D;
constexpr uint16_t BIFFID_RK_2 = 0x007E;
constexpr uint16_t BIFFID_GUTS = 0x0080;
constexpr uint16_t BIFFID_WSBOOL = 0x0081;
constexpr uint16_t BIFFID_GRIDSET = 0x0082;
constexpr uint16_t BIFFID_HCENTER = 0x0083;
constexpr uint16_t BIFFID_VCENTER = 0x0084;
constexpr uint16_t BIFFID_BOUNDSHEET = 0x0085;
constexpr uint16_t BIFFID_COUNTRY = 0x008C;
constexpr uint16_t BIFFID_HIDEOBJ = 0x008D;
constexpr uint16_t BIFFID_PALETTE = 0x0092;
constexpr uint16_t BIFFID_FILTERMODE = 0x009B;
constexpr uint16_t BIFFID_FNGROUPCOUNT = 0x009C;
constexpr uint16_t BIFFID_AUTOFILTERINFO = 0x009D;
constexpr uint16_t BIFFID_SCL = 0x00A0;
constexpr uint16_t BIFFID_SETUP = 0x00A1;
constexpr uint16_t BIFFID_SHRFMLA_2 = 0x00BC;
constexpr uint16_t BIFFID_MULRK = 0x00BD;
constexpr uint16_t BIFFID_MULBLANK = 0x00BE;
constexpr uint16_t BIFFID_DBCELL = 0x00D7;
constexpr uint16_t BIFFID_BOOKBOOL = 0x00DA;
constexpr uint16_t BIFFID_SCENPROTECT = 0x00DD;
constexpr uint16_t BIFFID_XF = 0x00E0;
constexpr uint16_t BIFFID_MERGEDCELLS = 0x00E5;
constexpr uint16_t BIFFID_MSODRAWING = 0x00EC;
constexpr uint16_t BIFFID_MSODRAWINGSELECTION = 0x00ED;
constexpr uint16_t BIFFID_SST = 0x00FC;
constexpr uint16_t BIFFID_LABELSST = 0x00FD;
constexpr uint16_t BIFFID_EXTSST = 0x00FF;
constexpr uint16_t BIFFID_TABID = 0x013D;
constexpr uint16_t BIFFID_DSF = 0x0161;
constexpr uint16_t BIFFID_USERBVIEW = 0x01A9;
constexpr uint16_t BIFFID_USERSVIEWBEGIN = 0x01AA;
constexpr uint16_t BIFFID_USERSVIEWEND = 0x01AB;
constexpr uint16_t BIFFID_SUPBOOK = 0x01AE;
constexpr uint16_t BIFFID_PROT4REV = 0x01AF;
constexpr uint16_t BIFFID_CONDFMT = 0x01B0;
constexpr uint16_t BIFFID_DVAL = 0x01B2;
constexpr uint16_t BIFFID_TXO = 0x01B6;
constexpr uint16_t BIFFID_REFRESHALL = 0x01B7;
constexpr uint16_t BIFFID_HLINK = 0x01B8;
constexpr uint16_t BIFFID_PROT4REVPASS = 0x01BC;
constexpr uint16_t BIFFID_DV = 0x01BE;
constexpr uint16_t BIFFID_RECALCID = 0x01C1;
constexpr uint16_t BIFFID_DIMENSIONS = 0x0200;
constexpr uint16_t BIFFID_BLANK = 0x0201;
constexpr uint16_t BIFFID_NUMBER = 0x0203;
constexpr uint16_t BIFFID_LABEL = 0x0204;
constexpr uint16_t BIFFID_BOOLERR = 0x0205;
constexpr uint16_t BIFFID_FORMULA_3 = 0x0206; // the Excel 3 id; some writers use it in later files
constexpr uint16_t BIFFID_STRING = 0x0207;
constexpr uint16_t BIFFID_ROW = 0x0208;
constexpr uint16_t BIFFID_INDEX = 0x020B;
constexpr uint16_t BIFFID_NAME_2 = 0x0218;
constexpr uint16_t BIFFID_ARRAY = 0x0221;
constexpr uint16_t BIFFID_EXTERNNAME_2 = 0x0223;
constexpr uint16_t BIFFID_DEFAULTROWHEIGHT = 0x0225;
constexpr uint16_t BIFFID_FONT_2 = 0x0231;
constexpr uint16_t BIFFID_TABLE = 0x0236; // the data table after its first FORMULA
constexpr uint16_t BIFFID_WINDOW2 = 0x023E;
constexpr uint16_t BIFFID_XF_3 = 0x0243;
constexpr uint16_t BIFFID_RK = 0x027E;
constexpr uint16_t BIFFID_STYLE = 0x0293;
constexpr uint16_t BIFFID_FORMULA_4 = 0x0406; // the Excel 4 id, as 0x0206
constexpr uint16_t BIFFID_FORMAT = 0x041E;
constexpr uint16_t BIFFID_XF_4 = 0x0443;
constexpr uint16_t BIFFID_SHRFMLA = 0x04BC;
constexpr uint16_t BIFFID_HLINKTOOLTIP = 0x0800; // a hyperlink's tooltip, after its HLINK
constexpr uint16_t BIFFID_BOF = 0x0809;
constexpr uint16_t BIFFID_SHEETEXT = 0x0862;
constexpr uint16_t BIFFID_BOOKEXT = 0x0863;
constexpr uint16_t BIFFID_HFPICTURE = 0x0866;
constexpr uint16_t BIFFID_FEATHDR = 0x0867;
constexpr uint16_t BIFFID_XFCRC = 0x087C;
constexpr uint16_t BIFFID_XFEXT = 0x087D;
constexpr uint16_t BIFFID_PLV = 0x088B;
constexpr uint16_t BIFFID_COMPAT12 = 0x088C;
constexpr uint16_t BIFFID_TABLESTYLES = 0x088E;
constexpr uint16_t BIFFID_STYLEEXT = 0x0892;
constexpr uint16_t BIFFID_THEME = 0x0896;
constexpr uint16_t BIFFID_MTRSETTINGS = 0x089A;
constexpr uint16_t BIFFID_COMPRESSPICTURES = 0x089B;
constexpr uint16_t BIFFID_FORCEFULLCALCULATION = 0x08A3;

// The BOF of each file version ([MS-XLS] 2.4.21 and the BIFF2-4 forms).
constexpr uint16_t BIFFID_BOF_2 = 0x0009;
constexpr uint16_t BIFFID_BOF_3 = 0x0209;
constexpr uint16_t BIFFID_BOF_4 = 0x0409;
// Only these four ids: other records share their low byte (a chart's
// MARKERFORMAT is 0x1009), and taking one for a BOF opens a substream that
// no EOF closes.
constexpr bool IsBOFId(uint16_t RecId) {
  return RecId == BIFFID_BOF_2 || RecId == BIFFID_BOF_3 || RecId == BIFFID_BOF_4 || RecId == BIFFID_BOF;
}

// BOF substream types ([MS-XLS] 2.4.21).
constexpr uint16_t BOF_GLOBALS = 0x0005;
constexpr uint16_t BOF_WORKSHEET = 0x0010;

// BOUNDSHEET sheet types, its dt byte ([MS-XLS] 2.4.28).
constexpr uint8_t SHEETTYPE_WORKSHEET = 0x00;   // a worksheet or a dialog sheet
constexpr uint8_t SHEETTYPE_EXCEL4MACRO = 0x01; // an Excel 4 macro sheet
constexpr uint8_t SHEETTYPE_CHART = 0x02;       // a chart sheet
constexpr uint8_t SHEETTYPE_VBMODULE = 0x06;    // a VBA module: in BIFF8 it has no substream of its own

// Marker records: an empty body, an id no file holds (the reader refuses ids
// from 0x8000 on). Globals:
constexpr uint16_t INTERNAL_FORMATS = 0x8001;     // FONT, FORMAT, XF, STYLE, PALETTE
constexpr uint16_t INTERNAL_BOUNDSHEETS = 0x8002; // one BOUNDSHEET per sheet
constexpr uint16_t INTERNAL_NAMES = 0x8003;       // SUPBOOK, EXTERNNAME, EXTERNSHEET, NAME
constexpr uint16_t INTERNAL_MSODRWGRP = 0x8004;   // the drawing group
constexpr uint16_t INTERNAL_SST = 0x8005;         // SST and EXTSST
// Sheets:
constexpr uint16_t INTERNAL_PAGEBREAKES = 0x8101; // HORIZONTAL- and VERTICALPAGEBREAKS
constexpr uint16_t INTERNAL_HEADER = 0x8102;      // HEADER and FOOTER
constexpr uint16_t INTERNAL_MARGINS = 0x8103;     // the four margin records
constexpr uint16_t INTERNAL_COLINFO = 0x8104;     // the COLINFO records
constexpr uint16_t INTERNAL_CELLDATA = 0x8105;    // ROW and cell records
constexpr uint16_t INTERNAL_SUFFIXDATA = 0x8106;  // the records after the cells

// The reader refuses record ids from here on, so no file can forge a marker.
constexpr uint16_t BIFFID_FIRST_INVALID = 0x8000;

} // namespace tallyra
