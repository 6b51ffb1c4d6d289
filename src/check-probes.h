#ifndef VKN_CHECK_PROBES_H
#define VKN_CHECK_PROBES_H

// What the checker asks the file system beyond what a run asks it: the
// probes of the outputs' places that vkn itself never makes (defined in
// fileio-probes.cpp, over the file layer's seam). Not on DOS, where
// vkncheck is not.

// The folder may be written in: a file can be made in it.
bool canwrite(const char *folder);

// Why a run that can write in the folder still cannot put a new file at
// target (links followed) in place of the old: the temporary name beside
// it too long for the file system (the create fails), or, on POSIX, a
// sticky folder where another user owns the old file (the rename fails).
enum class unreplaceable { no, longname, sticky };
unreplaceable whynotreplaced(const char *target);

// An output that a run writes in place (a device, a standard stream, a
// descriptor's link) can be opened as a run opens it: false, with
// lastfault() the reason, where the open fails (a closed descriptor, a
// terminal the process has none of).
bool probeoutput(const char *path);

// Whether the file at input, links followed, stands in the folder where a
// run replaces output (links followed too) under a name of the form of
// output's temporary files there, which a sweep for what dead runs left
// would take for one of its own.
bool namedastemporary(const char *input, const char *output);

#endif
