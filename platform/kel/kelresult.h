#pragma once
// The result of every object operation: success, or a failure with a text
// or a message (facility and number), a cause and an extra value.

#include "dru/drustring.h"

class KelResult {
public:
    // Why an operation failed. The numbers travel to the host unchanged.
    enum KelErrorCause : int {
        kelCauseNone = 0,
        kelCauseGeneral = 1,      // a check failed, or an unexpected error
        kelCauseLoad = 3,         // the definition could not be read
        kelCauseCommit = 4,       // the commit statement failed
        kelCauseNotConfirmed = 7, // the person declined
        kelCauseStatement = 8,    // a drop or another statement failed
        kelCauseInvalidName = 11, // the object has no usable name
    };

    KelResult() = default;
    static KelResult SUCCESS() { return KelResult(); }

    bool Failed() const { return m_failed; }
    bool Succeeded() const { return !m_failed; }

    void SetFailure(const DruString& text, KelErrorCause cause, long extra);
    void SetFailure(const char* facility, unsigned number, KelErrorCause cause, long extra);

    KelErrorCause GetCause() const { return m_cause; }
    long GetExtra() const { return m_extra; }
    // The failure's text; a message failure's text is loaded from the
    // message files when it is set.
    const DruString& GetText() const { return m_text; }
    bool IsMessage() const { return m_number != 0; }
    const DruString& GetFacility() const { return m_facility; }
    unsigned GetMessageNumber() const { return m_number; }

private:
    bool m_failed = false;
    KelErrorCause m_cause = kelCauseNone;
    long m_extra = 0;
    DruString m_text;
    DruString m_facility;
    unsigned m_number = 0;
};
