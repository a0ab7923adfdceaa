// The data package that the static server links in place of the Unicode
// library's own (cmake/TesselServerLink.cmake): a common-data header with
// a table of no items. The library finds nothing in it until the server
// maps the full package from the file that main names and hands it over,
// the first time a document's encoding needs it (model/parser/unicode_data.h).

#include <cstdint>

struct EmptyIcuDataPackage {
    // The header: its size, the two magic bytes, then the data information.
    uint16_t headerSize;
    uint8_t magic[2];
    uint16_t infoSize;
    uint16_t reservedWord;
    uint8_t isBigEndian;
    uint8_t charsetFamily;
    uint8_t sizeofUChar;
    uint8_t reservedByte;
    uint8_t dataFormat[4];
    uint8_t formatVersion[4];
    uint8_t dataVersion[4];
    uint8_t padding[8];
    // The table of contents: no entries.
    uint32_t count;
    uint32_t reserved;
};

static_assert(sizeof(EmptyIcuDataPackage) == 40);

extern "C" {
extern const EmptyIcuDataPackage TESSEL_ICU_DATA_ENTRY;
[[gnu::used]] alignas(16) const EmptyIcuDataPackage TESSEL_ICU_DATA_ENTRY = {
    32,           {0xda, 0x27}, 20, 0, 0, 0, 2, 0, {'C', 'm', 'n', 'D'},
    {1, 0, 0, 0}, {0, 0, 0, 0}, {}, 0, 0};
}
