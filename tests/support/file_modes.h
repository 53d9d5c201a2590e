#pragma once

// Whether files have modes that keep them from other users. Windows has none: what a user
// keeps private there is kept so by the access list that a file takes over from its folder,
// which the profile folders give the user alone. A test of the modes says so there instead of
// passing untried.
#ifdef _WIN32
constexpr bool FILES_HAVE_MODES = false;
#else
constexpr bool FILES_HAVE_MODES = true;
#endif

constexpr char NO_FILE_MODES[] = "files on this system have no modes; a file made in the user's data folder "
                                 "takes over that folder's access list, which admits the user alone";
