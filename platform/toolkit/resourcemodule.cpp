/*
 * Loads a module's dialog templates up front and its bitmaps on demand. Open checks the folder and
 * the .dlg file, parses the text and hands the dialogs to the private constructor, which indexes
 * them by id. That map is not changed afterwards, so dialog look-ups take no lock, while
 * FindBitmap fills its cache under one.
 */
#include "toolkit/resourcemodule.h"

#include <filesystem>
#include <stdexcept>

#include "toolkit/file.h"

namespace {

std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::optional<std::string> text = AfxReadWholeFile(path.string());
    if (!text)
        throw std::runtime_error("cannot read " + path.string());
    // Moved explicitly because *text is not a plain local name, and returning it would copy the
    // whole file.
    return std::move(*text);
}

} // namespace

const ControlTemplate* DialogTemplate::FindControl(int controlId) const
{
    for (const ControlTemplate& control : controls) {
        if (control.id == controlId)
            return &control;
    }
    return nullptr;
}

ResourceModule::ResourceModule(std::string folder, std::string name, std::vector<DialogTemplate> dialogs)
    : m_folder(std::move(folder)), m_name(std::move(name))
{
    // emplace keeps the first dialog if an id comes twice.
    for (DialogTemplate& dialog : dialogs) {
        const unsigned id = dialog.id;
        m_dialogs.emplace(id, std::move(dialog));
    }
}

std::unique_ptr<ResourceModule> ResourceModule::Open(const std::string& folder, const std::string& name)
{
    namespace fs = std::filesystem;
    // With an error code the checks return false on failure instead of throwing filesystem_error,
    // so the errors raised here name the path.
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw std::runtime_error("the folder " + folder + " does not exist");
    const fs::path templates = fs::path(folder) / (name + ".dlg");
    if (!fs::is_regular_file(templates, error))
        throw std::runtime_error("the template file " + templates.string() + " does not exist");
    std::vector<DialogTemplate> dialogs = ParseTemplates(ReadWholeFile(templates), templates.string());
    return std::unique_ptr<ResourceModule>(new ResourceModule(folder, name, std::move(dialogs)));
}

const DialogTemplate* ResourceModule::FindDialog(unsigned id) const
{
    const auto found = m_dialogs.find(id);
    return found == m_dialogs.end() ? nullptr : &found->second;
}

std::vector<unsigned> ResourceModule::DialogIds() const
{
    std::vector<unsigned> ids;
    // The map's order makes the ids ascending.
    for (const auto& [id, dialog] : m_dialogs)
        ids.push_back(id);
    return ids;
}

std::string ResourceModule::BitmapPath(unsigned id) const
{
    return (std::filesystem::path(m_folder) / "bitmaps" / (std::to_string(id) + ".xpm")).string();
}

bool ResourceModule::HasBitmap(unsigned id) const
{
    std::error_code error;
    return std::filesystem::is_regular_file(BitmapPath(id), error);
}

const BitmapResource* ResourceModule::FindBitmap(unsigned id) const
{
    // Held through reading and parsing, so threads asking for the same bitmap parse it once.
    // HasBitmap must not take this lock, which is not recursive.
    const std::lock_guard lock(m_bitmapLock);
    if (const auto found = m_bitmaps.find(id); found != m_bitmaps.end())
        return found->second.get();
    // A miss or a parse error is not cached; the next call looks at the disk again.
    if (!HasBitmap(id))
        return nullptr;
    const std::string path = BitmapPath(id);
    auto bitmap = std::make_unique<BitmapResource>(ParseXpm(ReadWholeFile(path), path));
    return m_bitmaps.emplace(id, std::move(bitmap)).first->second.get();
}
