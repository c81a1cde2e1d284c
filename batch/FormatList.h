#pragma once
// The formats as greylab-batch lists them, from the one table (formats/FormatTable.h):
// --list-formats prints the table, one format a line under a heading,
//
//   FORMAT   MODE  WRITTEN AS  EXTENSIONS           --format
//   JPEG     rw    JPEG        jpeg jpg jpe         jpeg jpg
//   GIF      r-    -           gif                  -
//
// (MODE: r read, w written; WRITTEN AS: the name results of it go by; EXTENSIONS: those its
// files carry; --format: the values that write it), and the help names formats by the
// lists below.

#include <string>

namespace greylab::batch {

std::string formatListText();

// "BMP, PNG, …, GIF and JPEG XL": every format read.
std::string readFormatNames();
// "GIF and JPEG XL": the formats read and not written.
std::string readOnlyFormatNames();

}  // namespace greylab::batch
