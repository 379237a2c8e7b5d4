-- A user's password column is user_password, the name the workstation's statements give it.
-- It holds what s_users describes (the salted hash on the file database, null where the
-- server checks passwords), never the password itself.
alter table s_users rename column password_hash to user_password;
