// What every kind of printer shares by default.
#include "printer/printer_interface.h"

bool PrinterPort::WriteLine(std::string_view line) {
    static std::string out;  // kept so that a line allocates nothing
    out.assign(line);
    out += "\r\n";
    return Write(out.data(), out.size());
}
