// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefaultSource.h"

#include "PulseQuery.h"

namespace ubrin::listening {

namespace {

// Asks the PulseAudio server for its default source in two chained requests: onServerInfo gets the
// source's name and asks for its details, which onSourceInfo stores. Both write to the one
// SourceQuery on defaultSource()'s stack, whose done flag is the condition that
// askPulseServerInfo() is given. A callback that expects no further answer therefore has to set
// done.
struct SourceQuery
{
    bool done = false;
    std::optional<SourceInfo> found;
};

void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    // The end of the list, or an error (a negative eol), comes as a call without an entry, so done
    // is set here and not when the entry is stored.
    if (eol) {
        query->done = true;
        return;
    }
    if (info && info->name) {
        query->found = SourceInfo{
            .name = QString::fromUtf8(info->name),
            .description = QString::fromUtf8(info->description ? info->description : info->name),
            .monitorOf = info->monitor_of_sink != PA_INVALID_INDEX && info->monitor_of_sink_name
                             ? QString::fromUtf8(info->monitor_of_sink_name)
                             : QString(),
        };
    }
}

void onServerInfo(pa_context *context, const pa_server_info *info, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    if (!info || !info->default_source_name) {
        query->done = true;
        return;
    }
    pa_operation *source = pa_context_get_source_info_by_name(context, info->default_source_name,
                                                              &onSourceInfo, query);
    if (source) {
        pa_operation_unref(source);
    } else {
        query->done = true;
    }
}

} // namespace

std::optional<SourceInfo> defaultSource()
{
    SourceQuery query;
    askPulseServerInfo(&onServerInfo, &query, [&query] { return query.done; });
    return query.found;
}

} // namespace ubrin::listening
