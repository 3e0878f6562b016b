// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"
#include "MainView.h"
#include "RandomSource.h"
#include "RecordsAccess.h"
#include "ToneOutput.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <map>

namespace ubrin::fakes {

using namespace std::chrono_literals;

/// A clock that moves only when told to. It starts at 10:00:00 local time.
class ManualClock final : public Clock
{
public:
    TimePoint now() const override { return m_now; }
    // The time of day is the seconds set at m_origin plus those elapsed since, so moving the clock
    // moves it too: after setTimeOfDay(10.0) and an advance of 2 s it reads 12.0.
    double secondsSinceMidnight() const override
    {
        return m_startOfDaySeconds + secondsBetween(m_origin, m_now);
    }
    // A target already in the past leaves the clock where it is. FakeView::letEventsRun relies on
    // this when its earliest event is overdue.
    void advanceTo(TimePoint t) { m_now = std::max(m_now, t); }
    void advance(std::chrono::microseconds d) { m_now += d; }
    /// Sets the wall clock's time of day at the current instant.
    void setTimeOfDay(double seconds)
    {
        // Elapsed time counts afresh from here. m_now stays untouched, so events already scheduled
        // and instants already recorded keep their meaning.
        m_origin = m_now;
        m_startOfDaySeconds = seconds;
    }

private:
    // Must equal the initial m_origin, so that no time has elapsed at the start and the day begins
    // at m_startOfDaySeconds.
    TimePoint m_now{std::chrono::hours(1000)};
    TimePoint m_origin{std::chrono::hours(1000)};
    double m_startOfDaySeconds = 36000.0;
};

// Hands out the queued values in order, then 0.5 for every further draw, so a test queues just the
// draws it cares about: with 0.1 and 0.9 queued, the draws are 0.1, 0.9, 0.5, 0.5.
class QueuedRandom final : public RandomSource
{
public:
    std::deque<double> values;
    double next() override
    {
        if (values.empty()) {
            return 0.5;
        }
        const double r = values.front();
        values.pop_front();
        return r;
    }
};

/// Plays nothing; the tone is heard `latency` after the call, or fails with `failure`.
class FakeTone final : public ToneOutput
{
public:
    // The clock is held by reference and must outlive this object.
    explicit FakeTone(const ManualClock &clock) : m_clock(clock) {}
    QString name() const override { return QStringLiteral("fake"); }
    void warmUp() override
    {
        ++warmUps;
        warmedAt.push_back(m_clock.now());
    }
    ToneStart sndPlaySoundA(const QString &name, unsigned flags) override
    {
        // The call is recorded before failure is looked at, so failed attempts also appear in
        // playedNames and playedAt.
        playedNames.append(name);
        lastFlags = flags;
        playedAt.push_back(m_clock.now());
        if (failure) {
            return ToneStart::failed(*failure);
        }
        // The clock does not move here: with a latency of 5 ms, a call at t reports an onset of t
        // + 5 ms while now() is still t.
        return ToneStart::heardAt(m_clock.now() + latency, output);
    }
    void rest() override { ++rests; }
    std::optional<OutputUse> currentOutput() override { return output; }
    std::optional<ToneFailure> missing() override
    {
        ++missingChecks;
        // Independent of failure: a test can let this check pass and still have the playing fail,
        // or the reverse.
        return missingNow;
    }

    std::chrono::microseconds latency{0};
    std::optional<ToneFailure> failure;
    /// The device the tone goes through; none for an output that cannot tell.
    std::optional<OutputUse> output;
    /// What missing() answers.
    std::optional<ToneFailure> missingNow;
    int missingChecks = 0;
    int warmUps = 0;
    int rests = 0;
    unsigned lastFlags = 0;
    QStringList playedNames;
    std::vector<TimePoint> playedAt;
    std::vector<TimePoint> warmedAt;

private:
    const ManualClock &m_clock;
};

// Answers from fields the test sets and counts the calls it receives. Loading leaves rank5 as it
// was, and a dialog once shown stays visible until the test clears dialogVisible.
class FakeRecords final : public RecordsAccess
{
public:
    std::optional<double> rank5LoadedTime() const override { return rank5; }
    void load_Record() override { ++loads; }
    bool isRecordDialogVisible() override
    {
        ++visibilityQueries;
        return dialogVisible;
    }
    void App_FormInRecor(double delaiRecord) override
    {
        dialogVisible = true;
        shownFor.push_back(delaiRecord);
    }

    std::optional<double> rank5 = 5.0;
    bool dialogVisible = false;
    int loads = 0;
    int visibilityQueries = 0;
    std::vector<double> shownFor;
};

/// The main window as the controller sees it. Events are scheduled at instants of the manual
/// clock; letEventsRun delivers those that are due, as the toolkit would.
class FakeView final : public MainView
{
public:
    explicit FakeView(ManualClock &clock) : m_clock(clock) {}

    void setStartCaption(const QString &caption) override { startCaption = caption; }
    void setStartEnabled(bool enabled) override { startEnabled = enabled; }
    bool isStartEnabled() const override { return startEnabled; }
    void setTimeCaption(const QString &caption) override { timeCaption = caption; }
    void setTimeFontSize(int points) override { timeFontSize = points; }
    void setTopMenusEnabled(bool enabled) override { menusEnabled = enabled; }
    // Shares one flag with setTopMenusEnabled, so the records menu follows the top menus.
    bool isRecordsMenuEnabled() const override { return menusEnabled; }
    bool isReduceItemEnabled() const override { return reduceEnabled; }
    bool isReduceItemChecked() const override { return reduceChecked; }
    void minimizeWindow() override { minimized = true, ++minimizeCalls; }
    void restoreWindow() override { minimized = false; }
    void setHourglass(bool on) override { hourglass = on; }
    void showMessage(const QString &text) override
    {
        messages.append(text);
        // The hook runs with the text already in messages, and before showMessage returns, so it
        // can act while the caller is still waiting. Calling an empty std::function would throw,
        // hence the test.
        if (duringMessage) {
            duringMessage();
        }
    }
    void startTimeoutTimer() override { timeoutRunning = true, ++timeoutStarts; }
    void stopTimeoutTimer() override { timeoutRunning = false; }
    void startDebounceTimer() override
    {
        debounceRunning = true;
        // Keeps the order of the two calls: 1 means the timer started after the first message, 0
        // before any, and the initial -1 that it never started.
        debounceStartedAfterMessages = messages.size();
    }
    void stopDebounceTimer() override { debounceRunning = false; }
    void aff_aide() override { ++helpShown; }

    void letEventsRun(std::optional<TimePoint> wakeAt) override
    {
        ++passes;
        // With no event pending, the maximum lets the wake time win the std::min below.
        const TimePoint next = m_events.empty() ? TimePoint::max() : m_events.begin()->first;
        if (wakeAt) {
            // An event cuts the sleep short: with a wake time of 100 ms, an oversleep of 3 ms and
            // an event at 40 ms, the clock stops at 40 ms; without the event it reaches 103 ms.
            ++sleeps;
            // A timer wakes the loop late, never early.
            m_clock.advanceTo(std::min(*wakeAt + oversleep, next));
        } else {
            // A spinning pass takes a little time.
            m_clock.advance(20us);
        }
        // The condition is read again after each action, so events that an action adds or makes
        // due by moving the clock run in this same pass. An action that keeps rescheduling itself
        // must pick a later instant, or the loop does not end.
        while (!m_events.empty() && m_events.begin()->first <= m_clock.now()) {
            auto action = std::move(m_events.begin()->second);
            // Erased before the action runs, so an action that calls at() or letEventsRun itself
            // cannot have its own event delivered twice.
            m_events.erase(m_events.begin());
            action();
        }
    }

    // Events at the same instant run in the order they were added, as a multimap keeps equal keys
    // in insertion order. One scheduled in the past runs at the next pass.
    void at(TimePoint t, std::function<void()> action) { m_events.emplace(t, std::move(action)); }

    QString startCaption;
    bool startEnabled = true;
    QString timeCaption = QStringLiteral("Chrono 1/1000");
    int timeFontSize = 8;
    bool menusEnabled = false;
    bool reduceEnabled = false;
    bool reduceChecked = true;
    bool minimized = false;
    int minimizeCalls = 0;
    bool hourglass = false;
    QStringList messages;
    std::function<void()> duringMessage;
    bool timeoutRunning = false;
    int timeoutStarts = 0;
    bool debounceRunning = false;
    qsizetype debounceStartedAfterMessages = -1;
    int helpShown = 0;
    int passes = 0;
    int sleeps = 0;
    /// How late a sleep until a given moment wakes up.
    std::chrono::microseconds oversleep{0};

private:
    ManualClock &m_clock;
    std::multimap<TimePoint, std::function<void()>> m_events;
};

} // namespace ubrin::fakes
