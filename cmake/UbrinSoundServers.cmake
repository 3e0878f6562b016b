# SPDX-License-Identifier: GPL-3.0-or-later
# The sound servers every sound test runs on, each started by its own session script. A test of
# ubrin_add_sound_test runs once per server, labelled sound and the server's name, so that
# `ctest -L pipewire` runs one server alone. A server that cannot start on this machine skips the
# test, and CTest reports it skipped with the session script's reason: never a pass that heard
# nothing.
set(UBRIN_SOUND_SERVERS pulseaudio pipewire)
set(UBRIN_SOUND_SESSION_pulseaudio ${PROJECT_SOURCE_DIR}/tools/pulse-session.sh)
set(UBRIN_SOUND_SESSION_pipewire ${PROJECT_SOURCE_DIR}/tools/pipewire-session.sh)
# What a session script prints when its server cannot start; the test then runs without one.
set(UBRIN_SOUND_SESSION_SKIP "(pulse|pipewire)-session: ")
