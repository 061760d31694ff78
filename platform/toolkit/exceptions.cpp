/*
 * Defines the toolkit's exception classes; the base message is put together from the runtime class
 * name, while COleDispatchException carries its own description.
 */
#include "toolkit/exceptions.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

CException::~CException() = default;

CString CException::GetErrorMessage() const
{
    return CString("An error of kind ") + GetRuntimeClass()->m_lpszClassName + " occurred.";
}

COleDispatchException::COleDispatchException(CString description, unsigned short code)
    : m_wCode(code), m_strDescription(std::move(description))
{
}

COleDispatchException::~COleDispatchException() = default;
