-- Permissions of users and groups. A permission is held by a user when s_perm_items grants it
-- to the user (object_id the user's id) or to a group the user belongs to (object_id the
-- group's id negated).
create table s_permissions (
    permission_id varchar(30) not null,
    description   varchar(100),
    constraint s_permissions_key primary key (permission_id)
);

create table s_perm_items (
    object_id     integer,
    permission_id varchar(30)
);
create index s_perm_items_permission on s_perm_items (permission_id);

create table s_groups (
    group_id   integer primary key,
    group_name varchar(50)
);

create table s_group_members (
    user_id  integer,
    group_id integer
);
