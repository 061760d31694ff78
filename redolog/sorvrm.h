#pragma once
// A member file of a redo log group: its file name (the object's name),
// the group it belongs to or is to be added to, and whether an existing
// file may be reused. An existing member can only get a new name or be
// dropped; a new member is added to a group.

#include "kel/kelobject.h"
#include "lumsql/lumparamset.h"
#include "module/sorvexport.h"

class SORV_EXPORT SorvRedoLogMember : public KelSessObject {
public:
    SorvRedoLogMember();
    SorvRedoLogMember(const SorvRedoLogMember& source);
    ~SorvRedoLogMember() override;

    KelResult Reinit(unsigned flags) override;
    KelResult Commit() override;
    KelResult Drop() override;
    unsigned GetNumPages() const override;
    KelPropertyPage* GetPageAt(unsigned index) const override;
    KelResult SetName(const DruString& name) override;
    KelResult Init(const DruString& name, CoMazSes* session, unsigned flags) override;

    KelResult SetGroup(unsigned group);
    unsigned GetGroup();
    KelResult SetReuse(int reuse);
    int GetReuse();
    // Set by the host when it has chosen the group for a new member.
    void SetLogGroupSelected(int selected);
    int GetLogGroupSelected();

private:
    SORV_INTERNAL KelResult LoadDefinition();
    SORV_INTERNAL void SaveName();
    SORV_INTERNAL void UpdateReuseClause();
    SORV_INTERNAL void RefreshModified();
    SORV_INTERNAL void BuildSQLText();
    SORV_INTERNAL KelResult ValidateForCommit();

    int m_reuse;
    unsigned m_groupNumber;
    int m_logGroupSelected;
    DruString m_reuseClause;
    DruString m_groupText;
    LumParamSet m_params;
    DruString m_renderedSQL; // the session's text for m_params, traded with the statement shown
    DruString m_quotedName;  // a new member's name as its statement's file list
    DruString m_savedName;
};
