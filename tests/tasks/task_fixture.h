// What the tasks adapter's suites share: a BVTask whose service is the real
// Tasks service object aimed at an in-process emulator, and a few tasks.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/tasks/bv_task.h"
#include "tests/mail/mail_fixture.h"

namespace brisvane::testing {

using TaskStore = fake::TasksStore;

constexpr char kListTasks[] = "tasks.tasks.list";
constexpr char kGetTask[] = "tasks.tasks.get";

inline TaskStore::NewTask newTask(std::string title, std::optional<std::string> due = {}) {
    TaskStore::NewTask task;
    task.title = std::move(title);
    task.due = std::move(due);
    return task;
}

class TaskTest : public fake::FakeGoogleTest {
protected:
    void SetUp() override {
        FakeGoogleTest::SetUp();
        setenv("BRISVANE_GOOGLE_API_ROOT", google_.root().c_str(), 1);
        service_ = rest::makeTasksService();
        service_->setAuthorizer(demoTokenAuthorizer());
        tasks_->setService(service_);
    }

    void TearDown() override {
        fake::expectFaithfulRun(google_);
        google_.stop();
        // A request left behind by a time-out ends now that the emulator is gone.
        auto& client = http::Client::forCurrentThread();
        runloop::waitUntil([&] { return client.activeCount() == 0; }, 200);
    }

    TaskStore& store() { return google_.tasks(); }
    const BVError& error() const { return *tasks_->lastError(); }

    // The list as the service hands it out.
    BVTask::TaskList listOf(const std::string& id) {
        auto list = tasks_->openFolder(id);
        EXPECT_TRUE(list) << "no list " << id;
        tasks_->setCurrentFolder(std::nullopt);
        google_.clearRequests();
        return list.value_or(BVTask::TaskList());
    }

    // The last request of the method; an empty one when none was sent.
    fake::RecordedRequest lastRequest(std::string_view methodId) {
        const auto sent = google_.requests(methodId);
        return sent.empty() ? fake::RecordedRequest{} : sent.back();
    }

    std::shared_ptr<rest::Service> service_;
    std::shared_ptr<BVTask> tasks_ = std::make_shared<BVTask>();
};

}  // namespace brisvane::testing
