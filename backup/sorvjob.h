#pragma once
// Records of backup jobs, filled and read by the host. The record owns its
// strings; its list only points to objects it does not own.

#include <cstdint>

#include "dru/drustring.h"
#include "module/sorvexport.h"
#include "toolkit/collections.h"

class SORV_EXPORT SorvJob : public CObject {
public:
    SorvJob();
    ~SorvJob() override;

    SorvJob(const SorvJob&) = delete;
    SorvJob& operator=(const SorvJob&) = delete;

    int32_t m_jobId;
    int32_t m_jobType;
    int32_t m_jobState;
    DruString m_jobName;
    // Words the host keeps between the strings; the module never reads them.
    uint32_t m_reserved1[3] = {};
    DruString m_description;
    DruString m_owner;
    DruString m_target;
    DruString m_schedule;
    uint32_t m_reserved2 = 0;
    DruString m_scriptFile;
    DruString m_node;
    DruString m_service;
    uint32_t m_reserved3 = 0;
    CObList m_objects;
};

class SORV_EXPORT SorvDBJob : public SorvJob {
public:
    SorvDBJob();
    ~SorvDBJob() override;
};
