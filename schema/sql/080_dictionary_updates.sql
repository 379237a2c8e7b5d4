-- Directory updates received from the distribution centres: the received files, the log of
-- each update, the release date of each directory last applied, which tables a centre other
-- than the depository may write, and the PARTAD directories.

-- A received update file: its row in the file store.
create table imp_files (
    imp_file_id integer primary key,
    file_id     integer
);

-- One row per received update. dc: the sending centre; applied: null while pending, 'Y' once
-- applied, 'E' when applying failed (error_str says why).
create table s_update_log (
    update_id    integer primary key,
    imp_file_id  integer,
    dc           varchar(3),
    applied      varchar(1),
    user_id      integer,
    apply_date   {datetime},
    error_str    varchar(1000),
    release_date {datetime}
);

-- The release date of the update each directory was last written from.
create table s_update_dtl (
    update_dtl_id {autoid},
    update_id     integer,
    dict_name     varchar(255),
    dict_date     {datetime}
);

-- self_record '-1': the centre may not write the table.
create table distr_center_tables (
    dc          varchar(3),
    table_name  varchar(64),
    self_record varchar(1)
);

-- The coded values of the dictionaries of the registrars' and depositories' association, by
-- dictionary ('BASE', 'GTAX', ...): code, the association's code, the name shown and whether the
-- user must give the name in words (fixed_name 'N'). The lookups read v_partad_dicts, the
-- values in use.
create table partad_dicts (
    partad_dict_id varchar(10) not null,
    qvt_code       varchar(12) not null,
    partad_code    varchar(12),
    display_value  varchar(255),
    swift_code     varchar(12),
    fixed_name     varchar(1),
    base_qvt_code  varchar(1),
    display_order  integer,
    in_use         varchar(1),
    primary key (partad_dict_id, qvt_code)
);
create view v_partad_dicts as
select partad_dict_id, qvt_code, partad_code, display_value, swift_code, fixed_name,
       base_qvt_code, display_order
from partad_dicts
where in_use = 'Y';
