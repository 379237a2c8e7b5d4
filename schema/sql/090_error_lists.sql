-- The errors a user marked as handled in an error list, by list code: the texts (cut to 255
-- characters), numbered 1, 2, ... in the order written.
create table error_list (
    error_list_id   {autoid},
    error_list_code varchar(20) not null,
    error_index     integer,
    error_mark      varchar(1),
    error_text      varchar(255)
);
create index error_list_by_code on error_list (error_list_code);
