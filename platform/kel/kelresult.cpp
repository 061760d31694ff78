/*
 * Records a failure, from a ready text or from a message's facility and number, replacing every
 * field of the result.
 */
#include "kel/kelresult.h"

void KelResult::SetFailure(const DruString& text, KelErrorCause cause, long extra)
{
    m_failed = true;
    m_cause = cause;
    m_extra = extra;
    m_text = text;
    // Without this reset, IsMessage would stay true after an earlier message failure.
    m_facility.Empty();
    m_number = 0;
}

void KelResult::SetFailure(const char* facility, unsigned number, KelErrorCause cause, long extra)
{
    m_failed = true;
    m_cause = cause;
    m_extra = extra;
    m_facility = DruString(facility);
    m_number = number;
    m_text.LoadMessage(number, facility, 0);
}
