// Opens the page renderer, qspool-pages.so, the first time a printer draws pages.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "printer/pdf_pages.h"

// Defined where the renderer is linked into the program itself (the tests); else null.
extern "C" const PdfPagesModule* QspoolPdfPagesModule() __attribute__((weak));

namespace {

constexpr const char* kModuleName = "qspool-pages.so";

// The folder of the running program: the module is looked for from there only, never on a
// search path, so that nothing in the environment chooses the code a run loads.
std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string folder(path, static_cast<std::size_t>(length));
    return folder.substr(0, folder.rfind('/') + 1);
}

}  // namespace

const PdfPagesModule* LoadPdfPagesModule(std::string& error) {
    static const PdfPagesModule* loaded = nullptr;
    static std::string failure;
    if (loaded != nullptr) return loaded;
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    if (QspoolPdfPagesModule != nullptr) return loaded = QspoolPdfPagesModule();
    std::string folder = ProgramFolder();
    // Installed: in the library folder QSPOOL_MODULE_DIR names from the program's folder. Built:
    // beside the program.
    for (const std::string& path :
         {folder + QSPOOL_MODULE_DIR + "/" + kModuleName, folder + kModuleName}) {
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            if (failure.empty() || access(path.c_str(), F_OK) == 0) failure = dlerror();
            continue;
        }
        auto entry =
            reinterpret_cast<const PdfPagesModule* (*)()>(dlsym(module, "QspoolPdfPagesModule"));
        if (entry != nullptr) return loaded = entry();
        failure = path + ": not qspool's page renderer";
        dlclose(module);
    }
    error = failure;
    return nullptr;
}
