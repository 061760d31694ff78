/*
 * Keeps one process-wide registry of extension records, resource modules and the current resource
 * handle, and answers searches over them. A resource module's handle is simply its address, so
 * turning a handle back means comparing it with the modules registered. The public functions that
 * touch the registry take its lock, and the Locked helpers rely on that. The lock is not recursive
 * and a record's destructor takes it, so records are deleted only after it is released.
 */
#include "toolkit/modulelist.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

namespace {

// Plain so that it still reads correctly after the registry is gone.
bool g_registryGone = false;

struct Registry {
    std::mutex lock;
    std::vector<CDynLinkLibrary*> libraries; // newest first
    std::vector<std::unique_ptr<ResourceModule>> resources;
    HINSTANCE current = nullptr;

    // The toolkit is unloaded after every module that uses it, so anything
    // still recorded then is freed here.
    ~Registry()
    {
        // Clear comes before the flag, since the record destructors it runs still use the lock and
        // the list. A record destroyed after that sees the flag and leaves the registry alone.
        Clear();
        g_registryGone = true;
    }

    void Clear()
    {
        std::vector<CDynLinkLibrary*> records;
        std::vector<std::unique_ptr<ResourceModule>> modules;
        {
            // The lists are swapped out under the lock and freed outside it; deleting a record
            // while holding the lock would lock it twice. The modules go last, when this function
            // returns.
            const std::lock_guard guard(lock);
            records.swap(libraries);
            modules.swap(resources);
            current = nullptr;
        }
        for (CDynLinkLibrary* record : records)
            delete record;
    }
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

HINSTANCE HandleOf(const ResourceModule* module)
{
    return reinterpret_cast<HINSTANCE>(const_cast<ResourceModule*>(module));
}

// Caller holds the lock.
const ResourceModule* LockedModuleOf(const Registry& registry, HINSTANCE handle)
{
    if (!handle)
        return nullptr;
    // The handle is only compared, never followed, so a code module's handle or one already freed
    // cannot be dereferenced here.
    for (const auto& module : registry.resources) {
        if (HandleOf(module.get()) == handle)
            return module.get();
    }
    return nullptr;
}

bool Holds(const ResourceModule& module, unsigned id, ResourceKind kind)
{
    return kind == ResourceKind::Dialog ? module.FindDialog(id) != nullptr : module.HasBitmap(id);
}

// Caller holds the lock.
const ResourceModule* LockedFind(const Registry& registry, unsigned id, ResourceKind kind)
{
    std::vector<HINSTANCE> order;
    // Null and repeated handles may enter the list: null is skipped below, and a repeat only costs
    // a second look. With records A (system), B and C, newest first, the order is current, B, C,
    // A, then the registered modules.
    order.push_back(registry.current);
    for (int system = 0; system <= 1; ++system) {
        for (const CDynLinkLibrary* record : registry.libraries) {
            if ((record->m_bSystem != 0) == (system != 0))
                order.push_back(record->m_hResource);
        }
    }
    for (const auto& module : registry.resources)
        order.push_back(HandleOf(module.get()));
    for (HINSTANCE handle : order) {
        // An extension whose resource handle is still its code module's handle gives null here and
        // is passed over.
        const ResourceModule* module = LockedModuleOf(registry, handle);
        if (module && Holds(*module, id, kind))
            return module;
    }
    return nullptr;
}

} // namespace

int AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module)
{
    if (state.bInitialized)
        return 1;
    // Only fills in the state. CDynLinkLibrary copies both handles when it is made, so a different
    // hResource has to be set between this call and that one.
    state.hModule = module;
    state.hResource = module;
    state.bInitialized = 1;
    return 1;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, int bAll)
{
    Registry& registry = TheRegistry();
    std::vector<CDynLinkLibrary*> doomed;
    {
        const std::lock_guard guard(registry.lock);
        auto& records = registry.libraries;
        const auto mine = [&](const CDynLinkLibrary* record) { return bAll || record->m_hModule == state.hModule; };
        // Copied out before the removal, because remove_if leaves unspecified pointers in the tail
        // that erase drops.
        std::copy_if(records.begin(), records.end(), std::back_inserter(doomed), mine);
        records.erase(std::remove_if(records.begin(), records.end(), mine), records.end());
    }
    for (CDynLinkLibrary* record : doomed)
        delete record;
}

HINSTANCE AfxModuleHandleOf(const void* address)
{
    Dl_info info;
    std::memset(&info, 0, sizeof info);
    // dladdr returns zero when no loaded module holds the address. The base address it reports is
    // the same for every address within one module, which makes it usable as a handle.
    if (!address || ::dladdr(address, &info) == 0)
        return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, int bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem)
{
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    // Inserting at the front keeps the list newest first, the order the searches depend on.
    registry.libraries.insert(registry.libraries.begin(), this);
}

CDynLinkLibrary::~CDynLinkLibrary()
{
    if (g_registryGone)
        return;
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    // Finds nothing when Clear or AfxTermExtensionModule has already unlisted the record; it
    // matters for a record deleted directly.
    std::erase(registry.libraries, this);
}

std::vector<const CDynLinkLibrary*> AfxModuleList()
{
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    // The caller gets its own copy of the list, but the records stay owned by the registry and the
    // pointers last only as long as they do.
    return {registry.libraries.begin(), registry.libraries.end()};
}

const CRuntimeClass* AfxFindSharedClass(const char* className)
{
    if (!className)
        return nullptr;
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    for (const CDynLinkLibrary* record : registry.libraries) {
        for (const CRuntimeClass* cls : record->m_classList) {
            // Names are compared by their text, so the newest record sharing a name wins; the
            // system flag plays no part here.
            if (std::strcmp(cls->m_lpszClassName, className) == 0)
                return cls;
        }
    }
    return nullptr;
}

HINSTANCE AfxRegisterResourceModule(std::unique_ptr<ResourceModule> module)
{
    if (!module)
        return nullptr;
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    for (const auto& known : registry.resources) {
        // The module passed in is freed on return, so the caller must go on with the returned
        // handle.
        if (known->Folder() == module->Folder())
            return HandleOf(known.get());
    }
    // Growth of the vector moves only the owning pointers, so handles given out earlier stay
    // valid.
    registry.resources.push_back(std::move(module));
    return HandleOf(registry.resources.back().get());
}

const ResourceModule* AfxResourceModuleOf(HINSTANCE handle)
{
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    return LockedModuleOf(registry, handle);
}

HINSTANCE AfxSetResourceHandle(HINSTANCE handle)
{
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    // The handle is not checked; one that matches no registered module is skipped by the searches.
    return std::exchange(registry.current, handle);
}

HINSTANCE AfxGetResourceHandle()
{
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    return registry.current;
}

HINSTANCE AfxFindResourceHandle(unsigned id, ResourceKind kind)
{
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    return HandleOf(LockedFind(registry, id, kind));
}

const DialogTemplate* AfxFindDialogTemplate(unsigned id)
{
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    const ResourceModule* module = LockedFind(registry, id, ResourceKind::Dialog);
    return module ? module->FindDialog(id) : nullptr;
}

const BitmapResource* AfxFindBitmap(unsigned id)
{
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.lock);
    const ResourceModule* module = LockedFind(registry, id, ResourceKind::Bitmap);
    // Runs under the lock, which the guard also releases when a malformed file throws.
    return module ? module->FindBitmap(id) : nullptr;
}

void AfxTermModuleList() { TheRegistry().Clear(); }
