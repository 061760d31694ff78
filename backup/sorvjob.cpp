#include "backup/sorvjob.h"

SorvJob::SorvJob() : m_jobId(0), m_jobType(0), m_jobState(0) {}

SorvJob::~SorvJob()
{
    // The objects belong to the host: only the list's nodes go.
    m_objects.RemoveAll();
}

SorvDBJob::SorvDBJob() = default;
SorvDBJob::~SorvDBJob() = default;
