#pragma once
// The toolkit's exception family. Exceptions are thrown by value and caught
// by reference; every handler can still ask the caught object its class.

#include "toolkit/cobject.h"
#include "toolkit/cstring.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    CException() = default;
    CException(const CException&) = default;
    ~CException() override;

    // A text for a person; the base knows nothing better than its class.
    virtual CString GetErrorMessage() const;
};

// The automation error a session throws for a failed action.
class COleDispatchException : public CException {
    DECLARE_DYNAMIC(COleDispatchException)
public:
    explicit COleDispatchException(CString description, unsigned short code = 0);
    COleDispatchException(const COleDispatchException&) = default;
    ~COleDispatchException() override;

    CString GetErrorMessage() const override { return m_strDescription; }

    unsigned short m_wCode;
    CString m_strDescription;
};
