/*
 * Cuts the bytes of a backup script at each CR LF and lets the Tcl library take the words out of
 * the lines. One interpreter lives for the length of a read, and its list parser undoes one layer
 * of quoting per call, so the depth given for a line says how many layers are taken off it. The
 * number of lines is checked before a line is picked by its index. What goes wrong comes back as
 * text in the error field, and the fields filled up to then keep their values.
 */
#include "backup/tcl_script.h"

#include <tcl.h>

#include <memory>
#include <stdexcept>

namespace {

class Interpreter {
public:
    Interpreter()
    {
        // Tcl wants this call before the first interpreter is made. A static local runs it once
        // per process, however many scripts are read, and the comma expression only gives the
        // variable a value to hold.
        static const bool initialised = (Tcl_FindExecutable(nullptr), true);
        (void)initialised;
        m_interp = Tcl_CreateInterp();
    }
    ~Interpreter() { Tcl_DeleteInterp(m_interp); }
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // The elements of text read as a Tcl list; throws with Tcl's own reason.
    std::vector<std::string> Split(const std::string& text) const
    {
        int count = 0;
        const char** elements = nullptr;
        if (Tcl_SplitList(m_interp, text.c_str(), &count, &elements) != TCL_OK)
            throw std::runtime_error("\"" + text + "\": " + Tcl_GetStringResult(m_interp));
        // The strings are copied before the block is freed: Tcl_SplitList puts the array and the
        // text it points to in one allocation.
        std::vector<std::string> result(elements, elements + count);
        Tcl_Free(reinterpret_cast<char*>(elements));
        return result;
    }

    // A line that is one word, unwrapped depth times.
    std::string Word(const std::string& text, int depth = 1) const
    {
        std::string word = text;
        // With depth 2, "{{ {2} {1} }}" becomes "{ {2} {1} }" and then " {2} {1} ", which the
        // caller splits into 2 and 1.
        for (int level = 0; level < depth; ++level) {
            const std::vector<std::string> elements = Split(word);
            if (elements.size() != 1)
                throw std::runtime_error("\"" + word + "\" is " + std::to_string(elements.size()) + " words, not one");
            word = elements.front();
        }
        return word;
    }

private:
    Tcl_Interp* m_interp;
};

} // namespace

TclScript ReadWithTcl(const std::string& bytes)
{
    TclScript script;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            script.error = "the last line does not end in CR LF";
            return script;
        }
        script.lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    if (script.lines.size() != 10) {
        script.error = "the script has " + std::to_string(script.lines.size()) + " lines, not 10";
        return script;
    }
    try {
        const Interpreter tcl;
        script.dbState = tcl.Word(script.lines[3]);
        script.tsState = tcl.Word(script.lines[4]);
        // Lines 6 to 8 are a list inside two pairs of braces.
        script.tablespaces = tcl.Split(tcl.Word(script.lines[5], 2));
        for (const std::string& count : tcl.Split(tcl.Word(script.lines[6], 2)))
            script.counts.push_back(std::stoi(count));
        script.datafiles = tcl.Split(tcl.Word(script.lines[7], 2));
        script.destination = tcl.Word(script.lines[8]);
        script.copyProc = script.lines[9];
    } catch (const std::exception& e) {
        script.error = e.what();
    }
    return script;
}
