#pragma once

namespace QAMO {

// A program that does not link in the Unicode library's data names the file
// that holds it. The data is 30 MiB, and only a document in an encoding that
// the C library has no converter for needs it: it is mapped then, by this
// program rather than by the library, so that a mapping that fails for want
// of memory is told apart from an encoding that has no converter, and is
// tried again by the next such document. The library itself never looks for
// data in files.
void setUnicodeDataFile(const char* path);

// Called when libxml2 found no converter for a document's encoding. Maps the
// data file and hands it to the library (forgetting what the library
// remembers of the documents read without it): true when the document is
// worth reading again. False when there is no file to map or the data is in
// place already (the encoding has no converter). std::bad_alloc when the
// mapping or the library ran out of memory; the next call tries again.
bool provideUnicodeData();

}  // namespace QAMO
