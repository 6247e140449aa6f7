#pragma once

// The numbers of the window messages that the analyzer posts to the main view and the main
// frame through MessageBus. One list, so that no two messages share a number.

// To the main frame from the peer fabric: a peer message arrived (wParam: the socket that took
// it; the object: the message).
constexpr unsigned CM_MESSAGE_RECEIVED = 1025;
// To the main frame from the peer settings: show or close the peer-details window.
constexpr unsigned UM_SHOW_PEER_VIEW = 4028;
constexpr unsigned UM_CLOSE_PEER_VIEW = 4029;
// To the main frame from the peer fabric: a connect to a peer is asked for (wParam: the port; the
// object: the address text, a std::string of the frame's own).
constexpr unsigned PM_SEND_PEER_CONNECT = 4030;
// To the main frame from the peer fabric: a TCP link came up (the object: its PeerLinkEvent).
constexpr unsigned PM_PEER_SOCKET_CONNECTED = 4031;
// To the main frame from the peer fabric: a link a peer of the probe's own asked for ended (the
// object: the link's PeerLinkEvent).
constexpr unsigned PM_DELETE_PEER_SOCKET = 4032;
// To the main frame from the peer fabric: a link that no peer of the probe's own asked for ended
// (the object: the link's PeerLinkEvent); the frame has it taken out of the registry.
constexpr unsigned PM_PEER_SOCKET_CLOSED = 4036;
// To the main frame from the peer notification thread and the alert path: something for the
// local peer to publish (the object: its PeerPublication).
constexpr unsigned PM_PEER_PUBLICATION = 4050;
// To the main frame: a recording chunk is to be made (nothing posts it).
constexpr unsigned UM_CREATE_CHUNK_FILE = 5022;
// To the main frame: the recording has stopped itself (size limit in quiet mode, a file that
// could not be written, disk writes stopped); the frame runs the recording stop.
constexpr unsigned UM_STOP_RECORDING = 5023;
// To the main frame: a replay or import reached the end of its file.
constexpr unsigned UM_IMPORT_EOF = 5025;
// To the main frame: the session time of a command-line run has passed; the frame stops the
// analyzer and closes the program.
constexpr unsigned UM_TERMINATE_ANALYZER = 5026;
// To the main frame: a recording run has ended; the frame starts the automatic replay.
constexpr unsigned UM_START_IMPORT = 5027;
// To the main frame: the analyzer is to be restarted (nothing posts it).
constexpr unsigned UM_RESTART_ANALYZER = 5028;
// To the active view: a run started / stopped (wParam 1 for a replay). The main view starts or
// stops its one-second timer (and with it the input flow-control ticks), the station view its
// session timer; after a replay the main view resets its display counters.
constexpr unsigned UM_ANALYZER_STARTED = 5101;
constexpr unsigned UM_ANALYZER_STOPPED = 5102;
// To the main frame from the IP thread: during replay, at most once a capture-second.
constexpr unsigned UM_REFRESH_VIEW = 6025;
// To the main frame: a failed start-up; the object is the text.
constexpr unsigned UM_CRITICAL_ERROR = 1037;

// To the main view: calls and registrations (the object is the call, posted as CVoIPCall).
constexpr unsigned UM_ADD_CALL = 1125;
constexpr unsigned UM_UPDATE_CALL = 1126;
constexpr unsigned UM_CALL_SUCCESS = 1127;
constexpr unsigned UM_CALL_ERROR = 1128; // wParam: the failure code
constexpr unsigned UM_DELETE_CALL = 1133;
constexpr unsigned UM_ADD_REGISTRATION = 1135;
constexpr unsigned UM_UPDATE_REGISTRATION = 1136;
constexpr unsigned UM_REGISTRATION_COMPLETE = 1137;
constexpr unsigned UM_REGISTRATION_ERROR = 1138; // wParam: the failure code
constexpr unsigned UM_CLEAR_REGISTRATION = 1142;
constexpr unsigned UM_DELETE_REGISTRATION = 1143;
constexpr unsigned UM_DELETE_WATCH = 1145;
constexpr unsigned UM_DELETE_ERROR = 1146;
// To the main view: a metric series raised an alert or an alarm (the object is the new
// CAlertAlarm, which the view owns from then on), or the series that raised it is gone and the
// view drops it.
constexpr unsigned UM_ADD_ALERT = 1425;
constexpr unsigned UM_ADD_ALARM = 1426;
constexpr unsigned UM_DELETE_ALERT = 1435;
constexpr unsigned UM_DELETE_ALARM = 1436;
// To the main view: an endpoint entered or left the endpoint list (the object is the endpoint).
constexpr unsigned UM_ADD_ENDPOINT = 1525;
constexpr unsigned UM_DELETE_ENDPOINT = 1526;
// To the main view: a rogue audio or video stream was listed (the object is the stream, posted
// as CRTP_Media_Channel).
constexpr unsigned UM_ADD_ROGUE_AUDIO = 1625;
constexpr unsigned UM_ADD_ROGUE_VIDEO = 1626;
// To the main view: a rogue stream is to be taken off its list and the screen.
constexpr unsigned UM_REMOVE_ROGUE_CHANNEL = 3026;
// To the main view from its own lists: a row became selected (wParam the list id, the object
// that of the row); the view shows it in the list's detail set.
constexpr unsigned UM_LIST_SELECT = 5120;
// To the main view from its tab buttons (wParam the button id).
constexpr unsigned UM_TAB_BUTTON = 1725;
