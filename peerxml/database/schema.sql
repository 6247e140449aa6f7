-- The call database of Vantora: the database "peer" with the six tables that finished calls and
-- the call summaries of peer documents are stored in. Each row points at its parent row by the
-- parent's key; deleting a call deletes its rows. Texts are UTF-8; the program cuts each text to
-- its column's width before it stores it (peerxml/RowWidths.h).
--
-- Load it once into the server, as its administrator:
--     mariadb < peerxml/database/schema.sql
-- then give the probe's account its rights, for example:
--     CREATE USER 'vantora'@'localhost' IDENTIFIED BY '...';
--     GRANT SELECT, INSERT, DELETE ON peer.* TO 'vantora'@'localhost';
--     GRANT SELECT, INSERT, DELETE ON peer_calls.* TO 'vantora'@'localhost';

CREATE DATABASE IF NOT EXISTS peer CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
USE peer;

CREATE TABLE IF NOT EXISTS call_summary (
    CallSummaryIndex BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    Protocol INT NOT NULL,
    CallType INT NOT NULL,
    StartTimestamp DATETIME NULL,
    EndTimestamp DATETIME NULL,
    Duration BIGINT NOT NULL,
    ResultCode INT NOT NULL,
    ResultText VARCHAR(64) NOT NULL,
    SrcAddress VARCHAR(64) NOT NULL,
    SrcPort INT NOT NULL,
    SrcID VARCHAR(128) NOT NULL,
    DstAddress VARCHAR(64) NOT NULL,
    DstPort INT NOT NULL,
    DstID VARCHAR(128) NOT NULL,
    CallID VARCHAR(255) NOT NULL,
    ConferenceID VARCHAR(64) NOT NULL,
    ReportedBy VARCHAR(64) NOT NULL,
    OverallScore DOUBLE NULL,
    CallTerminator INT NOT NULL,
    KEY (StartTimestamp),
    KEY (CallID)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS call_details (
    CallDetailsIndex BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    CallSummaryIndex BIGINT NOT NULL,
    SrcMACAddr VARCHAR(32) NOT NULL,
    SrcName VARCHAR(32) NOT NULL,
    SrcDesc VARCHAR(32) NOT NULL,
    DstMACAddr VARCHAR(32) NOT NULL,
    DstName VARCHAR(32) NOT NULL,
    DstDesc VARCHAR(32) NOT NULL,
    ExactDuration BIGINT NOT NULL,
    EndToEndTime BIGINT NOT NULL,
    InitialResponseTime BIGINT NOT NULL,
    TimeToConnect BIGINT NOT NULL,
    RingDuration BIGINT NOT NULL,
    TeardownTime BIGINT NOT NULL,
    AvgTransactionTime BIGINT NOT NULL,
    AvgNetworkLatency BIGINT NOT NULL,
    TotalBandwidth BIGINT NOT NULL,
    MediaBandwidth BIGINT NOT NULL,
    TotalPackets BIGINT NOT NULL,
    MediaPackets BIGINT NOT NULL,
    LostPackets BIGINT NOT NULL,
    SignalingScore DOUBLE NULL,
    MediaScore DOUBLE NULL,
    FOREIGN KEY (CallSummaryIndex) REFERENCES call_summary (CallSummaryIndex) ON DELETE CASCADE
) ENGINE=InnoDB;

-- A media summary of a peer document that came without its call has no CallSummaryIndex.
CREATE TABLE IF NOT EXISTS media_summary (
    MediaSummaryIndex BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    CallSummaryIndex BIGINT NULL,
    Type INT NOT NULL,
    Address VARCHAR(64) NOT NULL,
    Port INT NOT NULL,
    CodecID INT NOT NULL,
    CodecDesc VARCHAR(64) NOT NULL,
    PerfectInterval DOUBLE NULL,
    AvgJitter DOUBLE NULL,
    AvgInterval DOUBLE NULL,
    AvgLMos DOUBLE NULL,
    AvgLRFactor INT NOT NULL,
    AvgCMos DOUBLE NULL,
    AvgCRFactor INT NOT NULL,
    AvgBandwidth DOUBLE NULL,
    Score DOUBLE NULL,
    IsSrcChannel TINYINT NOT NULL,
    TOS INT NOT NULL,
    CRTD INT NOT NULL,
    FOREIGN KEY (CallSummaryIndex) REFERENCES call_summary (CallSummaryIndex) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS media_details (
    MediaDetailsIndex BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    MediaSummaryIndex BIGINT NOT NULL,
    MACAddress VARCHAR(32) NOT NULL,
    LowJitter DOUBLE NULL,
    HighJitter DOUBLE NULL,
    RptJitter DOUBLE NULL,
    LowInterval DOUBLE NULL,
    HighInterval DOUBLE NULL,
    Packets BIGINT NOT NULL,
    PacketLoss DOUBLE NULL,
    RptLoss BIGINT NOT NULL,
    TotalBytes BIGINT NOT NULL,
    MediaBytes BIGINT NOT NULL,
    ExactDuration BIGINT NOT NULL,
    DTMFIn VARCHAR(64) NOT NULL,
    DTMFOut VARCHAR(64) NOT NULL,
    EarlyPackets BIGINT NOT NULL,
    LatePackets BIGINT NOT NULL,
    PayloadSize BIGINT NOT NULL,
    SSRC BIGINT NOT NULL,
    FOREIGN KEY (MediaSummaryIndex) REFERENCES media_summary (MediaSummaryIndex)
        ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS rtcp_summary (
    RTCPIndex BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    CallSummaryIndex BIGINT NOT NULL,
    Address VARCHAR(64) NOT NULL,
    Port INT NOT NULL,
    MACAddress VARCHAR(32) NOT NULL,
    FOREIGN KEY (CallSummaryIndex) REFERENCES call_summary (CallSummaryIndex) ON DELETE CASCADE
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS rtcp_report (
    RTCPReportIndex BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    RTCPIndex BIGINT NOT NULL,
    Type INT NOT NULL,
    SSRC BIGINT NOT NULL,
    SenderReports BIGINT NOT NULL,
    ReceiverReports BIGINT NOT NULL,
    PacketLossPercentLast DOUBLE NULL,
    PacketLossPercentAvg DOUBLE NULL,
    PacketLossPercentLow DOUBLE NULL,
    PacketLossPercentLowTimestamp DATETIME NULL,
    PacketLossPercentHigh DOUBLE NULL,
    PacketLossPercentHighTimestamp DATETIME NULL,
    PacketsLost BIGINT NOT NULL,
    LastJitter DOUBLE NULL,
    AverageJitter DOUBLE NULL,
    LowJitter DOUBLE NULL,
    LowJitterTimestamp DATETIME NULL,
    HighJitter DOUBLE NULL,
    HighJitterTimestamp DATETIME NULL,
    SendersSSRC BIGINT NOT NULL,
    PacketsSent BIGINT NOT NULL,
    BytesSent BIGINT NOT NULL,
    FOREIGN KEY (RTCPIndex) REFERENCES rtcp_summary (RTCPIndex) ON DELETE CASCADE
) ENGINE=InnoDB;

-- The second schema: one finished call as the display texts of its call summary record, with a
-- row per stream that carried packets.
CREATE DATABASE IF NOT EXISTS peer_calls CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
USE peer_calls;

CREATE TABLE IF NOT EXISTS call_summary (
    id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    error TINYINT NOT NULL,
    protocol VARCHAR(16) NOT NULL,
    call_id VARCHAR(255) NOT NULL,
    conf_id VARCHAR(64) NOT NULL,
    start_time VARCHAR(32) NOT NULL,
    end_time VARCHAR(32) NOT NULL,
    duration VARCHAR(32) NOT NULL,
    error_code BIGINT NOT NULL,
    source_addr VARCHAR(64) NOT NULL,
    source_port INT NOT NULL,
    source_id VARCHAR(128) NOT NULL,
    source_name VARCHAR(128) NOT NULL,
    source_desc VARCHAR(128) NOT NULL,
    dest_addr VARCHAR(64) NOT NULL,
    dest_port INT NOT NULL,
    dest_id VARCHAR(128) NOT NULL,
    dest_name VARCHAR(128) NOT NULL,
    dest_desc VARCHAR(128) NOT NULL,
    reported_by VARCHAR(64) NOT NULL,
    terminator_is_src TINYINT NOT NULL,
    watch TINYINT NOT NULL
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS channel_summary (
    id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    call_summary_id BIGINT NOT NULL,
    channel_type INT NOT NULL,
    codec_type INT NOT NULL,
    is_source_side TINYINT NOT NULL,
    total_packets BIGINT NOT NULL,
    lost_packets BIGINT NOT NULL,
    low_jitter DOUBLE NULL,
    avg_jitter DOUBLE NULL,
    high_jitter DOUBLE NULL,
    low_latency DOUBLE NULL,
    avg_latency DOUBLE NULL,
    high_latency DOUBLE NULL,
    perfect_interval DOUBLE NULL,
    avg_rfactor BIGINT NOT NULL,
    avg_mos DOUBLE NULL,
    reported_jitter DOUBLE NULL,
    reported_loss BIGINT NOT NULL,
    FOREIGN KEY (call_summary_id) REFERENCES call_summary (id) ON DELETE CASCADE
) ENGINE=InnoDB;
