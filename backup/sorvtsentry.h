#pragma once
// One tablespace chosen for the backup, with the names of its datafiles as
// the finish step read them. The tablespace object owns its entries and
// deletes them through the root class.

#include "dru/drustring.h"
#include "toolkit/collections.h"

class SorvTsEntry : public CObject {
public:
    explicit SorvTsEntry(const DruString& name);
    // Inline, so that the class has no key function: whoever reads the
    // entries of a tablespace outside the module has its type information.
    ~SorvTsEntry() override { m_datafiles.RemoveAll(); }
    SorvTsEntry(const SorvTsEntry&) = delete;
    SorvTsEntry& operator=(const SorvTsEntry&) = delete;

    void AddDatafile(const DruString& datafile);
    void ClearDatafiles();

    DruString m_name;
    CStringArray m_datafiles;
};
