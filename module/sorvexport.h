#pragma once
// The module is built with hidden visibility: a class marked SORV_EXPORT
// makes its operations, virtual table and type information visible to the
// host, and SORV_INTERNAL keeps an operation of such a class inside.

#define SORV_EXPORT __attribute__((visibility("default")))
#define SORV_INTERNAL __attribute__((visibility("hidden")))

// The message map of an exported page stays inside the module: the host
// reaches it only through the page's virtual table.
#define SORV_DECLARE_MESSAGE_MAP()                                                                                     \
public:                                                                                                                \
    SORV_INTERNAL static const AFX_MSGMAP* GetThisMessageMap();                                                        \
    SORV_INTERNAL const AFX_MSGMAP* GetMessageMap() const override;
