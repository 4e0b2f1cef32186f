// The PDF file's own structure: objects, deflated streams, the cross-reference table.
#include "printer/pages/pdf_objects.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>

#include "platform/kit/unicode.h"

struct PdfDeflater {
    z_stream stream{};
};

// Ends the zlib stream before freeing the wrapper, so the deflater's own buffers are released too.
void PdfDeflaterDeleter::operator()(PdfDeflater* deflater) const {
    deflateEnd(&deflater->stream);
    delete deflater;
}

namespace {

// AppendPdf hands pending bytes to the sink once they reach this size; FinishPdfFile hands over
// the rest.
constexpr std::size_t kSinkPiece = 64 * 1024;

// After one failed hand-over, later bytes are dropped instead of being sent. Pending is cleared
// either way, so it stays bounded.
void HandOver(PdfObjectWriter& writer) {
    if (!writer.failed && !writer.pending.empty() && !writer.sink(writer.pending)) {
        writer.failed = true;
    }
    writer.pending.clear();
}

// Deflate at its fastest level: text pages come out a seventh bigger than at the default level,
// in half the time.
std::string_view Deflate(PdfObjectWriter& writer, std::string_view data) {
    // One deflater serves every stream and is reset before each, so it is set up only once per
    // writer.
    if (!writer.deflater) {
        writer.deflater.reset(new PdfDeflater);
        if (deflateInit(&writer.deflater->stream, Z_BEST_SPEED) != Z_OK) {
            writer.deflater.reset();
            return {};
        }
    }
    z_stream& z = writer.deflater->stream;
    deflateReset(&z);
    // deflateBound's size lets Z_FINISH complete in a single call. The returned view points into
    // writer.compressed and holds only until the next Deflate.
    writer.compressed.resize(deflateBound(&z, data.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(writer.compressed.data());
    z.avail_out = static_cast<uInt>(writer.compressed.size());
    // An empty view means failure; WritePdfStream then writes the data uncompressed.
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) return {};
    return std::string_view(writer.compressed.data(), writer.compressed.size() - z.avail_out);
}

}  // namespace

void StartPdfFile(PdfObjectWriter& writer, PdfByteSink sink) {
    writer.sink = std::move(sink);
    // The second line's high bytes tell transfer programs the file is binary.
    AppendPdf(writer, "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
}

// Object ids start at 1 and match their slot in offsets plus one. Offset 0 marks an object
// reserved but not yet written, since the header always comes before any object.
int ReservePdfObject(PdfObjectWriter& writer) {
    writer.offsets.push_back(0);
    return static_cast<int>(writer.offsets.size());
}

// The offset must be taken before the "obj" line is appended; the cross-reference table points at
// that line.
void BeginPdfObject(PdfObjectWriter& writer, int id) {
    writer.offsets[static_cast<std::size_t>(id - 1)] = writer.written;
    AppendPdf(writer, std::to_string(id) + " 0 obj\n");
}

void EndPdfObject(PdfObjectWriter& writer) {
    AppendPdf(writer, "\nendobj\n");
}

void AppendPdf(PdfObjectWriter& writer, std::string_view bytes) {
    writer.pending.append(bytes);
    writer.written += bytes.size();
    if (writer.pending.size() >= kSinkPiece) HandOver(writer);
}

// /Length states the size of the body actually written, so it is the compressed size when
// deflation worked. Empty data is never deflated.
void WritePdfStream(PdfObjectWriter& writer, int id, std::string_view dictionary,
                    std::string_view data, bool compress) {
    std::string_view body = data;
    bool deflated = false;
    if (compress && !data.empty()) {
        std::string_view packed = Deflate(writer, data);
        if (!packed.empty()) body = packed, deflated = true;
    }
    BeginPdfObject(writer, id);
    AppendPdf(writer, "<< ");
    AppendPdf(writer, dictionary);
    AppendPdf(writer, " /Length " + std::to_string(body.size()) +
                          (deflated ? " /Filter /FlateDecode >>\nstream\n" : " >>\nstream\n"));
    AppendPdf(writer, body);
    AppendPdf(writer, "\nendstream");
    EndPdfObject(writer);
}

void FinishPdfFile(PdfObjectWriter& writer, int catalogId, int infoId) {
    // startxref must give the byte offset of the xref keyword, which is everything written so far.
    uint64_t table = writer.written;
    // Entry 0 is the head of the free list, so the table has one more entry than there are
    // objects.
    std::string xref =
        "xref\n0 " + std::to_string(writer.offsets.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (uint64_t offset : writer.offsets) {
        // An object reserved but never written (cannot happen when the PDF is whole) is free.
        std::snprintf(entry, sizeof entry,
                      offset != 0 ? "%010llu 00000 n \n" : "%010llu 00000 f \n",
                      static_cast<unsigned long long>(offset));
        xref += entry;
    }
    xref += "trailer\n<< /Size " + std::to_string(writer.offsets.size() + 1) + " /Root " +
            PdfReference(catalogId) + " /Info " + PdfReference(infoId) + " >>\nstartxref\n" +
            std::to_string(table) + "\n%%EOF\n";
    AppendPdf(writer, xref);
    HandOver(writer);
}

std::string PdfReference(int id) {
    return std::to_string(id) + " 0 R";
}

// Writes the value rounded to thousandths, with trailing zeros dropped and no point for whole
// numbers: 3.0 gives "3", 0.0504 gives "0.05" and -12.5 gives "-12.5".
void AppendPdfNumber(std::string& out, double value) {
    long long thousandths = std::llround(value * 1000);
    if (thousandths < 0) {
        out += '-';
        thousandths = -thousandths;
    }
    char digits[24];
    int n = 0;
    long long whole = thousandths / 1000;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0) out += digits[--n];
    int fraction = static_cast<int>(thousandths % 1000);
    if (fraction != 0) {
        out += '.';
        // Fraction 50 traces as scale 100 giving '0', then scale 10 giving '5', and stops once
        // nothing is left.
        for (int scale = 100; fraction != 0; scale /= 10) {
            out += static_cast<char>('0' + fraction / scale);
            fraction %= scale;
        }
    }
}

// Produces a hex string of UTF-16BE with a leading byte order mark. Characters above U+FFFF are
// split into surrogates: U+1F600 gives D83D DE00.
std::string PdfTextString(std::string_view utf8) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    auto unit = [&](unsigned value) {
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
    };
    for (const char *p = utf8.data(), *end = p + utf8.size(); p < end;) {
        int step = 1;
        char32_t ch = DecodeUtf8(p, end, step);
        p += step;
        if (ch >= 0x10000) {
            ch -= 0x10000;
            unit(0xD800 + (ch >> 10));
            unit(0xDC00 + (ch & 0x3FF));
        } else {
            unit(ch);
        }
    }
    return out + ">";
}

// Bytes outside 33 to 126 and the delimiter characters are written as #XX, so a space becomes
// "#20".
std::string PdfName(std::string_view name) {
    std::string out = "/";
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        if (b > 32 && b < 127 &&
            std::string_view("#()<>[]{}/%").find(c) == std::string_view::npos) {
            out += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "#%02X", b);
            out += escaped;
        }
    }
    return out;
}
