-- The users of the workstation and their sessions.

-- user_code is the login name, compared without regard to case; on the server database it is
-- also the name of the server role (or operating-system user) that logs in. user_status: 'A'
-- active, 'D' deleted. password_hash: "pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64) of
-- the password on the file database; null or empty for a user without a password, who logs in
-- with an empty one. The server database checks passwords itself and leaves it null. Ids are
-- never reused: locks and sessions keep them.
create table s_users (
    user_id       {autoid},
    user_code     varchar(16) not null,
    user_name     varchar(120),
    user_status   varchar(1),
    password_hash varchar(200),
    f1            varchar(50)
);

-- A new database has one administrator, "admin", with an empty password (this is the hash of
-- the empty password); the first login on the file database asks him for a new one.
insert into s_users (user_id, user_code, user_name, user_status, password_hash)
values (1, 'admin', 'Администратор', 'A',
        'pbkdf2-sha256$600000$Pj7eBXS6fu+3Hk/Q9LUdNQ==$eLuvEYlD3xqdanStS1xRguujEJkZ5I+7nTYlWYtis/U=');
-- On the server an explicit key leaves the identity behind: the next user gets 2, as on the
-- file database.
--@postgres
select setval(pg_get_serial_sequence('s_users', 'user_id'), 1);
--@end

-- One row per session: opened at login, logout_time set at exit (null while it is open or
-- when the run ended abnormally; the next login of the same user on the same computer closes
-- it). mashine_name is the computer's name (the column is spelled so). process_id is the
-- operating-system process of the run: an open row whose process still runs on that computer
-- is a live session, which a second copy of the program must not take over (null in rows of
-- older versions: taken as ended).
create table user_activity (
    activity_id  {autoid},
    user_id      int not null,
    mashine_name varchar(50),
    login_time   {datetime},
    logout_time  {datetime},
    process_id   int
);

-- Properties of a user (group_id null) by name, stored in upper case: short values in
-- prop_value, long texts (the status colours) in prop_data.
create table user_props (
    group_id   int,
    user_id    int,
    prop_name  varchar(50),
    prop_value varchar(255),
    prop_data  text
);
