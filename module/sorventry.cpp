// The module's entry: the loader calls it when the library is loaded and
// unloaded. Loading joins the toolkit as an extension module and registers
// the resource module that holds the dialogs and pictures of the pages.

#include "toolkit/modulelist.h"
#include "tov/tovutility.h"

namespace {

enum EntryReason : unsigned long {
    DLL_PROCESS_DETACH = 0,
    DLL_PROCESS_ATTACH = 1,
    DLL_THREAD_ATTACH = 2,
    DLL_THREAD_DETACH = 3,
};

AFX_EXTENSION_MODULE SorvDLL = {};

int SorvEntry(HINSTANCE instance, unsigned long reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        ZunTrace("SORV.DLL Initializing!\n");
        AfxInitExtensionModule(SorvDLL, instance);
        TovUtility::RegisterResource("sorvr");
        // The toolkit's module list owns the record from here on.
        new CDynLinkLibrary(SorvDLL, 0);
    } else if (reason == DLL_PROCESS_DETACH) {
        ZunTrace("SORV.DLL Terminating!\n");
    }
    return 1;
}

// This library's own handle stands for its module instance.
HINSTANCE ThisModule() { return AfxModuleHandleOf(reinterpret_cast<const void*>(&SorvEntry)); }

__attribute__((constructor)) void OnLoad() { SorvEntry(ThisModule(), DLL_PROCESS_ATTACH, nullptr); }
__attribute__((destructor)) void OnUnload() { SorvEntry(ThisModule(), DLL_PROCESS_DETACH, nullptr); }

} // namespace
