#pragma once
// A redo log group of the database: its number (the object's name), its
// member files and, for files still to be created, a size or the choice to
// reuse existing files. Every change recomputes the statement a commit
// would send, the preview the host shows and the modified flag.

#include "kel/kelobject.h"
#include "lumsql/lumparamset.h"
#include "module/sorvexport.h"
#include "redolog/sorvunit.h"
#include "toolkit/collections.h"

class SORV_EXPORT SorvRedoLogGroup : public KelSessObject {
public:
    SorvRedoLogGroup();
    SorvRedoLogGroup(const SorvRedoLogGroup& source);
    ~SorvRedoLogGroup() override;

    KelResult Reinit(unsigned flags) override;
    KelResult Commit() override;
    KelResult Drop() override;
    unsigned GetNumPages() const override;
    KelPropertyPage* GetPageAt(unsigned index) const override;
    KelResult SetName(const DruString& name) override;
    KelResult Init(const DruString& name, CoMazSes* session, unsigned flags) override;

    KelResult AddMember(const DruString& name);
    KelResult RemoveMember(const DruString& name);
    POSITION GetFirstMemberPos();
    DruString GetNextMember(POSITION& position);
    int IsMemberListEmpty();
    KelResult SetReuse(int reuse);
    int GetReuse();
    KelResult SetSize(unsigned number, SorvUnit units);
    unsigned GetSizeNumber();
    SorvUnit GetSizeUnits();

private:
    SORV_INTERNAL KelResult LoadDefinition();
    SORV_INTERNAL void SaveOriginalMembers();
    SORV_INTERNAL void BuildSizeClause();
    SORV_INTERNAL void BuildMemberClause();
    SORV_INTERNAL void RefreshModified();
    SORV_INTERNAL KelResult BuildSQLText();
    SORV_INTERNAL KelResult ValidateForCommit();

    CStringList m_members;
    int m_reuse;
    unsigned m_sizeNumber;
    SorvUnit m_sizeUnits;
    CStringList m_originalMembers;
    DruString m_memberClause;
    DruString m_sizeClause;
    LumParamSet m_params;
    DruString m_renderedSQL; // the session's text for m_params, traded with the statement shown
};
