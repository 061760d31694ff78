// Backup job records as the host receives them.

#include <gtest/gtest.h>

#include <memory>

#include "backup/sorvjob.h"

namespace {

// An object that says when it is destroyed.
class Watched : public CObject {
public:
    // The flag is held by reference and must outlive the object, because the destructor writes to
    // it as the object goes.
    explicit Watched(bool& destroyed) : m_destroyed(destroyed) {}
    ~Watched() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

TEST(Jobs, NewRecordsStartEmpty)
{
    // The second record is a SorvDBJob held through its base, so the same checks cover the fields
    // it inherits.
    std::unique_ptr<SorvJob> jobs[] = {std::make_unique<SorvJob>(), std::make_unique<SorvDBJob>()};
    for (const auto& job : jobs) {
        EXPECT_EQ(job->m_jobId, 0);
        EXPECT_EQ(job->m_jobType, 0);
        EXPECT_EQ(job->m_jobState, 0);
        for (const DruString* text : {&job->m_jobName, &job->m_description, &job->m_owner, &job->m_target,
                                      &job->m_schedule, &job->m_scriptFile, &job->m_node, &job->m_service})
            EXPECT_TRUE(text->IsEmpty());
        EXPECT_TRUE(job->m_objects.IsEmpty());
    }
}

TEST(Jobs, DestroyingAJobLeavesTheObjectsOfItsListAlive)
{
    bool destroyed = false;
    Watched object(destroyed);
    {
        std::unique_ptr<SorvJob> job = std::make_unique<SorvDBJob>();
        job->m_objects.AddTail(&object);
        // The object is added twice to show that duplicates do no harm either. It lives on the
        // outer stack, so nothing but the job could destroy it before the check.
        job->m_objects.AddTail(&object);
    }
    EXPECT_FALSE(destroyed);
}

} // namespace
