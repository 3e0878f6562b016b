// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"
#include "ReactionObserver.h"

#include <QString>

#include <optional>

namespace ubrin {

class MainView;
class RandomSource;
class RecordsAccess;
class ToneOutput;
enum class ToneFailure;
class WaitRangeOptions;

/// The reaction test: the start and stop presses, the random wait and the beep, the delay, the
/// false start, the time-out and the debounce. Runs on the user-interface thread; the wait is a
/// loop that lets the window's events run, so every other handler may run nested inside it.
class ReactionController
{
public:
    struct Collaborators
    {
        MainView &view;
        const Clock &clock;
        RandomSource &random;
        ToneOutput &tone;
        RecordsAccess &records;
        const WaitRangeOptions &options;
        /// Told of each step of a reaction and of each attempt's end; by default nobody is.
        ReactionObserver &observer = noReactionObserver();
    };

    explicit ReactionController(const Collaborators &collaborators);
    ReactionController(const ReactionController &) = delete;
    ReactionController &operator=(const ReactionController &) = delete;

    /// Back to idle: menus on, "Start", default pointer, state reset, wait cancelled, records
    /// reloaded.
    void restart();
    /// One start/stop press. pressedAt is when the press reached the program; without it the
    /// stop reads the clock itself.
    void OnOff(std::optional<TimePoint> pressedAt = std::nullopt);
    /// Ends a started test: measures the delay or judges a false start.
    void temps_stop(std::optional<TimePoint> pressedAt = std::nullopt);
    /// The random wait and the beep.
    void TimerHasard();

    void Command1_MouseDown(std::optional<TimePoint> pressedAt = std::nullopt) { OnOff(pressedAt); }
    void Form_KeyPress(std::optional<TimePoint> pressedAt = std::nullopt) { OnOff(pressedAt); }
    /// virtualKey uses the classic key codes: 112 is F1.
    void Form_KeyDown(int virtualKey);
    void TimerAntirebon_Timer();
    void TimerTempMax_Timer();

    static constexpr int VK_F1 = 112;
    /// 23:59:57: a wait never runs past it.
    static constexpr double endOfDaySeconds = 86397.0;
    /// How often the time-out timer ticks after the beep; TimerTempMax_Timer counts the ticks.
    static constexpr std::chrono::milliseconds timeoutTick{100};
    /// No press came in time once the ticks' count of seconds reaches this: the count starts at
    /// one tick, so about 4.9 s after the beep.
    static constexpr double timeoutCount = 4.9;
    /// How long Start stays disabled after a test, so that a bounce of the press starts no other.
    static constexpr std::chrono::milliseconds debounceLength{1100};
    /// The time's point size once a test has started.
    static constexpr int testTimeFontPoints = 14;

    // Test state, named as the rest of the program knows it.
    int etat_chrono() const { return m_etatChrono; }
    int bip_donne() const { return m_bipDonne; }
    float temps_cible() const { return m_tempsCible; }
    TimePoint temps_bip() const { return m_tempsBip; }
    double delai() const { return m_delai; }
    double delai_record() const { return m_delaiRecord; }
    double compteur_max() const { return m_compteurMax; }

private:
    void falseStart();
    /// The attempt as the observer is told of it, while the drawn wait is still known.
    AttemptEnd attemptEnd(AttemptEnd::Outcome outcome) const;
    /// The beep could not play: the test ends untimed and the user learns why.
    void noSound(ToneFailure why);
    /// Says why no beep can play, in a message of ours.
    void tellNoSound(ToneFailure why);
    /// Where the wait loop should sleep until, or nothing when it must only spin.
    std::optional<TimePoint> wakeTime(bool warmedUp) const;
    /// When the wait ends: its drawn length, or the end of the day if that comes first.
    TimePoint due() const;

    MainView &m_view;
    const Clock &m_clock;
    RandomSource &m_random;
    ToneOutput &m_tone;
    RecordsAccess &m_records;
    const WaitRangeOptions &m_options;
    ReactionObserver &m_observer;

    int m_etatChrono = 0;
    int m_bipDonne = 0;
    TimePoint m_tempsDepart{};
    float m_tempsCible = 0.0f;
    TimePoint m_tempsBip{};
    /// The device the last beep went through, for the history.
    std::optional<OutputUse> m_toneOutput;
    double m_delai = 0.0;
    double m_delaiRecord = 0.0;
    double m_compteurMax = 0.0;
    /// A modal message of ours is up: ticks that the toolkit delivers meanwhile are dropped.
    bool m_messageUp = false;
    /// The user has been told that there is no sound, and no beep has played since: the end of
    /// a wait without a beep then adds no second message to the one of its start.
    bool m_noSoundTold = false;
};

} // namespace ubrin
