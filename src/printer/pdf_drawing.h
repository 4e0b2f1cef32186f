// Pages drawn as PDF over any transport: one PDF for the whole run (a PDF file) or one for each
// document (a print job), and the options that choose its sheet.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "printer/page_drawing.h"
#include "printer/pdf_pages.h"

// The sheet options a printer name may carry: media=a4|letter|legal|a5 (or, for a print queue,
// any media name it knows), orientation=landscape|portrait, font=FAMILY.
struct SheetChoice {
    std::string media;  // empty: the printer's or the locale's paper
    bool landscape = false;
    std::string font;  // empty: monospace
};

enum class SheetOptionResult { NotSheetOption, Taken, BadValue };
// One "name=value" option; BadValue with `error` set for a value the option cannot take.
SheetOptionResult ParseSheetOption(std::string_view option, SheetChoice& choice,
                                   std::string& error);

// `onePerRun`: every document and copy in one PDF, finished when the port closes; otherwise each
// document is a PDF of its own.
std::unique_ptr<PageDrawing> MakePdfDrawing(bool onePerRun);
