#pragma once
// The toolkit's list of modules searched for classes and resources.
//
// A code module (an extension library) records itself with
// AfxInitExtensionModule and a CDynLinkLibrary made with new; the list owns
// that record from then on and frees it in AfxTermExtensionModule, in
// AfxTermModuleList or, at the latest, when the toolkit is unloaded.
// Resource modules (templates and bitmaps as data) are registered with
// AfxRegisterResourceModule and are owned by the toolkit as well.
//
// A resource search asks, in order: the resource handle set with
// AfxSetResourceHandle, the resource handles of the recorded extension
// modules (newest first, system ones last), then the registered resource
// modules in the order they were registered.

#include <memory>
#include <vector>

#include "toolkit/cobject.h"
#include "toolkit/resourcemodule.h"

// An opaque module handle: a code module's own, or a registered resource module's.
using HINSTANCE = struct HINSTANCE__*;

enum class ResourceKind { Dialog, Bitmap };

struct AFX_EXTENSION_MODULE {
    int bInitialized = 0;
    HINSTANCE hModule = nullptr;
    HINSTANCE hResource = nullptr; // where the module's resources are; a registered resource module
};

// Records the module's handle as its module and resource handle; returns 1.
// A second call for the same state changes nothing.
int AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module);
// Frees the CDynLinkLibrary records made for this module (bAll: every record).
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, int bAll = 0);

// The handle of the code module (shared library or program) holding address,
// as a module's entry passes it to AfxInitExtensionModule.
HINSTANCE AfxModuleHandleOf(const void* address);

class CDynLinkLibrary : public CCmdTarget {
    DECLARE_DYNAMIC(CDynLinkLibrary)
public:
    // Chains itself into the module list, which owns it when made with new.
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, int bSystem = 0);
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;
    // Leaves the list.
    ~CDynLinkLibrary() override;

    // The classes this module shares by name.
    void AddSharedClass(const CRuntimeClass* cls) { m_classList.push_back(cls); }

    HINSTANCE m_hModule;
    HINSTANCE m_hResource;
    int m_bSystem;
    std::vector<const CRuntimeClass*> m_classList;
};

// The recorded extension modules, newest first.
std::vector<const CDynLinkLibrary*> AfxModuleList();
// A shared class of a recorded module by its class name, or null.
const CRuntimeClass* AfxFindSharedClass(const char* className);

// Takes ownership of module and returns its handle. A module of the same
// folder registered before is kept and its handle returned instead.
HINSTANCE AfxRegisterResourceModule(std::unique_ptr<ResourceModule> module);
// The registered resource module behind handle, or null for any other handle.
const ResourceModule* AfxResourceModuleOf(HINSTANCE handle);

// The handle searched first (null: none); returns the previous one.
HINSTANCE AfxSetResourceHandle(HINSTANCE handle);
HINSTANCE AfxGetResourceHandle();

// The first module, in search order, holding a dialog or bitmap of this id; null when none.
HINSTANCE AfxFindResourceHandle(unsigned id, ResourceKind kind);
// The template or bitmap from that module, or null. A malformed bitmap file
// throws std::runtime_error naming its path and line.
const DialogTemplate* AfxFindDialogTemplate(unsigned id);
const BitmapResource* AfxFindBitmap(unsigned id);

// Frees every record and resource module and clears the resource handle.
void AfxTermModuleList();
// The same, for tests that need an empty list.
inline void AfxResetModuleListForTests() { AfxTermModuleList(); }
