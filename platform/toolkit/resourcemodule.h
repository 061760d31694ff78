#pragma once
// A resource module: dialog templates and bitmaps kept as data in a folder
// of the installation home and found by name at run time, so that no code
// module carries its own resources.
//
// The folder <home>/res/<name>/ holds:
//
//   <name>.dlg         the dialog templates, in the text form below
//   bitmaps/<id>.xpm   one bitmap per id, XPM 3 (the C-array text form)
//
// Dialog templates, one line per statement:
//
//   # a comment runs from '#' outside quotes to the end of the line
//   DIALOG <id> "<caption>" <width> <height>
//     <KIND> <id> "<text>" <x> <y> <width> <height> [FLAG ...]
//     ...
//   END
//
//   id        a decimal number 1..65535; a control may use -1 (a label that
//             code never addresses). Control ids are unique within a
//             dialog except -1; dialog ids are unique within the module.
//   text      in double quotes; \" and \\ are the only escapes. '&' marks
//             the mnemonic of the next character, "&&" is a literal '&'.
//   geometry  pixels, origin at the top left of the dialog; width and
//             height at least 1.
//   KIND      STATIC  EDIT  PUSHBUTTON  RADIO  CHECKBOX  LISTBOX
//             COMBOBOX (a drop-down list)  GROUPBOX
//             RADIOGROUP (the console's radio group control; its text
//             lists the buttons separated by '|', e.g. "K|M")
//   FLAG      GROUP     starts a new radio group: the RADIO controls that
//                       follow belong to it until the next GROUP or the
//                       next control that is not a RADIO (a RADIO after
//                       such a control starts a group of its own)
//             DISABLED  HIDDEN  READONLY
//             NOTIFY    a list box reports selection change, selection
//                       cancel and double click
//             SORT      a list box keeps its items sorted
//
// Keywords are upper case; lines may end in LF or CR LF. A malformed file is
// refused whole, with the path and line of the first fault.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/cstring.h"

enum class ControlKind { Static, Edit, PushButton, Radio, CheckBox, ListBox, ComboBox, GroupBox, RadioGroup };

// The keyword of a kind in the template text, and back.
const char* ControlKindName(ControlKind kind);
std::optional<ControlKind> ControlKindFromName(std::string_view name);

enum ControlFlag : unsigned {
    CF_GROUP = 0x01,
    CF_DISABLED = 0x02,
    CF_HIDDEN = 0x04,
    CF_NOTIFY = 0x08,
    CF_SORT = 0x10,
    CF_READONLY = 0x20,
};

// The id a control without one carries.
inline constexpr int IDC_STATIC = -1;

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = IDC_STATIC;
    CString text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    unsigned flags = 0; // ControlFlag bits

    bool Has(ControlFlag flag) const { return (flags & flag) != 0; }
};

struct DialogTemplate {
    unsigned id = 0;
    CString caption;
    int width = 0;
    int height = 0;
    std::vector<ControlTemplate> controls; // in tab order, as written

    // The first control with this id, or null.
    const ControlTemplate* FindControl(int controlId) const;
};

// The colour a transparent XPM pixel ("None") takes: the page background.
inline constexpr std::uint32_t kPageBackground = 0xF0F0F0;

struct BitmapResource {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB, row by row from the top

    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class ResourceModule {
public:
    // Reads <folder>/<name>.dlg; the bitmaps are read when first asked for.
    // Throws std::runtime_error naming the path (and line) when the folder
    // or the template file is missing or malformed.
    static std::unique_ptr<ResourceModule> Open(const std::string& folder, const std::string& name);

    // Parses template text as Open does; source names it in errors.
    static std::vector<DialogTemplate> ParseTemplates(std::string_view text, const std::string& source);

    // Parses XPM 3 text; throws std::runtime_error naming source and line.
    static BitmapResource ParseXpm(std::string_view text, const std::string& source);

    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;

    const std::string& Name() const { return m_name; }
    const std::string& Folder() const { return m_folder; }

    const DialogTemplate* FindDialog(unsigned id) const;
    std::vector<unsigned> DialogIds() const;

    // Whether bitmaps/<id>.xpm exists, without reading it.
    bool HasBitmap(unsigned id) const;
    // The bitmap, read and kept on first use; null when the module has no
    // such file. A malformed file throws std::runtime_error (path and line).
    const BitmapResource* FindBitmap(unsigned id) const;

private:
    ResourceModule(std::string folder, std::string name, std::vector<DialogTemplate> dialogs);
    std::string BitmapPath(unsigned id) const;

    std::string m_folder;
    std::string m_name;
    std::map<unsigned, DialogTemplate> m_dialogs;

    mutable std::mutex m_bitmapLock;
    mutable std::map<unsigned, std::unique_ptr<BitmapResource>> m_bitmaps;
};
