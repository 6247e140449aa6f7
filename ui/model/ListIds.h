#pragma once

// Window identifiers of the main view's lists. A row's selection message carries the id of its
// list, so the view knows which detail set to fill.
enum ListId : int {
    kActiveCallList = 1101,
    kRegistrationList = 1201,
    kRecentCallList = 1301,
    kErrorList = 1302,
    kWatchList = 1401,
    kAlertList = 1411,
    kAlarmList = 1501,
    kEndpointList = 1601,
    kOtherAudioList = 1701,
    kOtherVideoList = 1801,
    kRemoteCallList = 1901,
    kRemoteWatchList = 1902,
    kRemoteErrorList = 1903,
    kRemoteAlertList = 1904,
    kRemoteAlarmList = 1906,
};

// The main tab control that holds every list.
constexpr int kMainTabControl = 1061;
